// Tajweed text: the rule groups and their colours, the split of an ayah's text
// into coloured segments at span boundaries, and the removal of the basmalah
// that opens ayah 1 of most surahs. Pure: no DOM, no framework.

export interface Span {
  rule: string;
  start: number;
  end: number;
}

/** The colour groups, in legend order. */
export const GROUPS = ["silent", "ghunnah", "ikhfa", "idghaam", "iqlab", "qalqalah", "madd", "madd-long"] as const;
export type Group = (typeof GROUPS)[number];

/** The rules of each group, in legend order. */
export const GROUP_RULES: Readonly<Record<Group, readonly string[]>> = {
  silent: ["hamzat_wasl", "lam_shamsiyyah", "silent"],
  ghunnah: ["ghunnah"],
  ikhfa: ["ikhfa", "ikhfa_shafawi"],
  idghaam: ["idghaam_ghunnah", "idghaam_no_ghunnah", "idghaam_mutajanisayn", "idghaam_mutaqaribayn", "idghaam_shafawi"],
  iqlab: ["iqlab"],
  qalqalah: ["qalqalah"],
  madd: ["madd_2", "madd_246"],
  "madd-long": ["madd_muttasil", "madd_munfasil", "madd_6"],
};

const RULE_GROUP = new Map<string, Group>(GROUPS.flatMap((g) => GROUP_RULES[g].map((r) => [r, g] as [string, Group])));

/** The group of a rule; undefined for a rule the reader does not colour. */
export function groupOf(rule: string): Group | undefined {
  return RULE_GROUP.get(rule);
}

export interface Segment {
  /** The segment's letters, with a joiner at either end where one was added. */
  text: string;
  /** Null for uncoloured text. */
  rule: string | null;
  group: Group | null;
  /** A joiner was put in front of the letters / after them (not part of the stored text). */
  joinStart: boolean;
  joinEnd: boolean;
}

export type Joining = "transparent" | "right" | "dual" | "none";

const RIGHT_JOINING = new Set([0x622, 0x623, 0x624, 0x625, 0x627, 0x629, 0x62f, 0x630, 0x631, 0x632, 0x648, 0x671]);
const NON_JOINING = new Set([0x621, 0x6dd, 0x6de]);
const ZWJ = "\u200d";

export function joiningClass(cp: number): Joining {
  if (
    (cp >= 0x64b && cp <= 0x65f) ||
    cp === 0x670 ||
    (cp >= 0x6d6 && cp <= 0x6dc) ||
    (cp >= 0x6df && cp <= 0x6e4) ||
    cp === 0x6e7 ||
    cp === 0x6e8 ||
    (cp >= 0x6ea && cp <= 0x6ed) ||
    (cp >= 0x8d3 && cp <= 0x8ff) ||
    cp === 0x200d
  )
    return "transparent";
  if (RIGHT_JOINING.has(cp)) return "right";
  if (NON_JOINING.has(cp)) return "none";
  if ((cp >= 0x620 && cp <= 0x64a) || (cp >= 0x66e && cp <= 0x6d3) || cp === 0x640) return "dual";
  return "none";
}

/** The joining class of the letter at one end of a segment, past transparent marks. */
function edgeClass(points: readonly string[], fromEnd: boolean): Joining {
  for (let i = 0; i < points.length; i++) {
    const c = joiningClass(points[fromEnd ? points.length - 1 - i : i].codePointAt(0) ?? 0);
    if (c !== "transparent") return c;
  }
  return "none";
}

const graphemes = new Intl.Segmenter("ar", { granularity: "grapheme" });

/**
 * The grapheme-cluster boundaries of `points`, as code-point offsets from 0 to
 * its length: a base letter and the marks that sit on it form one cluster.
 */
export function clusterBounds(points: readonly string[]): number[] {
  const text = points.join("");
  const bounds = [0];
  let at = 0;
  for (const { segment } of graphemes.segment(text)) {
    at += Array.from(segment).length;
    bounds.push(at);
  }
  return bounds;
}

/**
 * Splits `text` into coloured segments by its spans (offsets in code points,
 * end exclusive). The text is taken cluster by cluster, so that a mark is never
 * drawn apart from its base letter (the web view misplaces a mark that begins
 * a run of its own). A cluster takes the rule of the shortest span that covers
 * any of its code points (the first in the list among equally short ones): a
 * rule given to a mark alone, as the madd signs are, colours the letter that
 * carries it, and where spans overlap the narrower rule wins, as it does for
 * whole letters. Neighbouring clusters of one rule are merged, and a zero-width
 * joiner on both sides of a colour change keeps joined letters joined; those
 * joiners are marked so that copying can leave them out.
 */
export function segmentTajweed(text: string, spans: readonly Span[]): Segment[] {
  const points = Array.from(text);
  const n = points.length;
  const kept = spans.filter((s) => groupOf(s.rule) !== undefined && s.start >= 0 && s.start < s.end && s.end <= n);
  if (kept.length === 0) return text === "" ? [] : [{ text, rule: null, group: null, joinStart: false, joinEnd: false }];

  const bounds = clusterBounds(points);
  const parts: { cps: string[]; rule: string | null }[] = [];
  for (let i = 0; i + 1 < bounds.length; i++) {
    const a = bounds[i];
    const b = bounds[i + 1];
    let best: Span | null = null;
    for (const s of kept) {
      if (s.start < b && s.end > a && (best === null || s.end - s.start < best.end - best.start)) best = s;
    }
    const rule = best?.rule ?? null;
    const last = parts[parts.length - 1];
    if (last && last.rule === rule) last.cps.push(...points.slice(a, b));
    else parts.push({ cps: points.slice(a, b), rule });
  }

  const segments: Segment[] = parts.map((p) => ({
    text: p.cps.join(""),
    rule: p.rule,
    group: p.rule === null ? null : (groupOf(p.rule) ?? null),
    joinStart: false,
    joinEnd: false,
  }));
  for (let i = 0; i + 1 < parts.length; i++) {
    const left = edgeClass(parts[i].cps, true);
    const right = edgeClass(parts[i + 1].cps, false);
    if (left === "dual" && (right === "dual" || right === "right")) {
      segments[i].joinEnd = true;
      segments[i + 1].joinStart = true;
    }
  }
  for (const s of segments) s.text = (s.joinStart ? ZWJ : "") + s.text + (s.joinEnd ? ZWJ : "");
  return segments;
}

// The basmalah as it opens ayah 1: as written in the reference spelling, and
// as the shipped text writes it, with a tatweel carrying the superscript alef.
// Written as escapes so that no editor reorders the marks (shadda comes
// before the vowel in the stored text).
const BASMALAH =
  "\u0628\u0650\u0633\u0652\u0645\u0650 " +
  "\u0671\u0644\u0644\u0651\u064e\u0647\u0650 " +
  "\u0671\u0644\u0631\u0651\u064e\u062d\u0652\u0645\u064e\u0670\u0646\u0650 " +
  "\u0671\u0644\u0631\u0651\u064e\u062d\u0650\u064a\u0645\u0650 ";
const BASMALAH_TATWEEL = BASMALAH.replace("\u064e\u0670", "\u064e\u0640\u0670");
const SHADDA = "\u0651";
const PREFIXES = [BASMALAH, BASMALAH_TATWEEL].flatMap((p) => [p, p[0] + SHADDA + p.slice(1)]);

/** The basmalah prefix that opens this ayah's text, or "" when none is to be removed. */
export function basmalahPrefix(surah: number, ayah: number, text: string): string {
  if (ayah !== 1 || surah === 1 || surah === 9) return "";
  return PREFIXES.find((p) => text.startsWith(p)) ?? "";
}

/** The ayah's text without its opening basmalah. */
export function stripBasmalah(surah: number, ayah: number, text: string): string {
  return text.slice(basmalahPrefix(surah, ayah, text).length);
}

/**
 * The text without its opening basmalah, with the spans moved by the removed
 * length in code points; spans that lay wholly inside it are dropped.
 */
export function stripBasmalahSpans(
  surah: number,
  ayah: number,
  text: string,
  spans: readonly Span[],
): { text: string; spans: Span[] } {
  const prefix = basmalahPrefix(surah, ayah, text);
  if (prefix === "") return { text, spans: [...spans] };
  const l = Array.from(prefix).length;
  return {
    text: text.slice(prefix.length),
    spans: spans.filter((s) => s.end > l).map((s) => ({ rule: s.rule, start: Math.max(0, s.start - l), end: s.end - l })),
  };
}
