// Footnote markers in a translation. The stored text writes them "[1]", "[2]",
// … in order, and its footnotes are lines that start with the same "[n]"; a
// translator's own brackets ("[All] praise is [due] to Allah") are words of the
// translation. Only a bracketed number that names one of the ayah's footnotes is
// a marker, so that it can be drawn apart from the translator's brackets.

/** A piece of a translation: plain text, or the marker of footnote `note`. */
export type NotePart = string | { note: number };

/** One footnote: its number and its text without the leading "[n]". */
export interface Footnote {
  note: number;
  text: string;
}

const NOTE_LINE = /^\[(\d+)\]\s*/;

/** The footnotes of an ayah, one per "[n] …" line; a line without a number joins the one before. */
export function parseFootnotes(footnotes: string | null | undefined): Footnote[] {
  const out: Footnote[] = [];
  for (const line of (footnotes ?? "").split("\n")) {
    const m = NOTE_LINE.exec(line);
    if (m) out.push({ note: Number(m[1]), text: line.slice(m[0].length) });
    else if (out.length > 0 && line.trim() !== "") out[out.length - 1].text += `\n${line}`;
  }
  return out;
}

/** Splits `text` at the markers of the notes in `footnotes`; any other bracket stays text. */
export function splitNotes(text: string, footnotes: readonly Footnote[]): NotePart[] {
  if (footnotes.length === 0) return text === "" ? [] : [text];
  const known = new Set(footnotes.map((f) => f.note));
  const parts: NotePart[] = [];
  let from = 0;
  for (const m of text.matchAll(/\[(\d+)\]/g)) {
    const note = Number(m[1]);
    if (!known.has(note)) continue;
    if (m.index > from) parts.push(text.slice(from, m.index));
    parts.push({ note });
    from = m.index + m[0].length;
  }
  if (from < text.length) parts.push(text.slice(from));
  return parts;
}
