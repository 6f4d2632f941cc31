// The highlight band behind the recited ayah on one line of a page, computed
// from the rectangles of that ayah's words (relative to the line box). Where
// the ayah runs on from the previous line or into the next one, the band
// reaches the line's edge so the highlight reads as one continuous stroke.

/** A line of a page as the band sees it: its kind and the ayah of each word. */
export interface BandLine {
  /** "a" ayah line, "s" surah header, "b" basmalah. */
  kind: "a" | "s" | "b";
  /** The global ayah number of each word, in reading order (ayah lines only). */
  ayat: readonly number[];
}

export interface Rect {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

export interface Band {
  left: number;
  top: number;
  width: number;
  height: number;
  /** The ayah comes from the previous line: the band meets the right edge. */
  fromPrev: boolean;
  /** The ayah goes on to the next line: the band meets the left edge. */
  toNext: boolean;
}

/** How far the band reaches past the outermost words, in em. */
export const BAND_PAD_EM = 0.12;

/** Whether the line at `index` holds a word of the active ayah. */
export function lineHas(lines: readonly BandLine[], index: number, active: number | null): boolean {
  const line = lines[index];
  return active !== null && line !== undefined && line.kind === "a" && line.ayat.includes(active);
}

/**
 * Whether the active ayah continues across the line's edges. Only a directly
 * neighbouring ayah line counts: a header or basmalah in between breaks it.
 */
export function continuation(lines: readonly BandLine[], index: number, active: number): { fromPrev: boolean; toNext: boolean } {
  const line = lines[index];
  if (!line || line.kind !== "a" || line.ayat.length === 0) return { fromPrev: false, toNext: false };
  const before = lines[index - 1];
  const after = lines[index + 1];
  const fromPrev =
    line.ayat[0] === active && before !== undefined && before.kind === "a" && before.ayat[before.ayat.length - 1] === active;
  const toNext =
    line.ayat[line.ayat.length - 1] === active && after !== undefined && after.kind === "a" && after.ayat[0] === active;
  return { fromPrev, toNext };
}

/**
 * The band over `words` (the active ayah's word rectangles on a line `lineWidth`
 * wide, font size `em` pixels), or null when the line has none of its words.
 */
export function bandFor(
  words: readonly Rect[],
  lineWidth: number,
  em: number,
  edges: { fromPrev: boolean; toNext: boolean },
): Band | null {
  if (words.length === 0) return null;
  const pad = BAND_PAD_EM * em;
  let left = Infinity;
  let right = -Infinity;
  let top = Infinity;
  let bottom = -Infinity;
  for (const r of words) {
    left = Math.min(left, r.left);
    right = Math.max(right, r.right);
    top = Math.min(top, r.top);
    bottom = Math.max(bottom, r.bottom);
  }
  left = edges.toNext ? 0 : left - pad;
  right = edges.fromPrev ? lineWidth : right + pad;
  return { left, top, width: right - left, height: bottom - top, fromPrev: edges.fromPrev, toNext: edges.toNext };
}
