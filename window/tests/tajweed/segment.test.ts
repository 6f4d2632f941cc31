import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import {
  basmalahPrefix,
  groupOf,
  joiningClass,
  segmentTajweed,
  stripBasmalah,
  stripBasmalahSpans,
  type Segment,
  type Span,
} from "../../src/tajweed/segment";

const ZWJ = "\u200d";
const here = dirname(fileURLToPath(import.meta.url));
const dataDir = resolve(here, "../..", process.env.LUMARA_DATA_DIR ?? "../../shared/data");

const plain = (segments: Segment[]) => segments.map((s) => s.text.replaceAll(ZWJ, "")).join("");

describe("segmentTajweed", () => {
  // Latin letters are non-joining, so no joiners are added in these cases.
  const cases: { name: string; text: string; spans: Span[]; want: [string, string | null][] }[] = [
    { name: "no spans", text: "abcdef", spans: [], want: [["abcdef", null]] },
    {
      name: "one span in the middle",
      text: "abcdef",
      spans: [{ rule: "ghunnah", start: 2, end: 4 }],
      want: [["ab", null], ["cd", "ghunnah"], ["ef", null]],
    },
    {
      name: "shortest covering span wins where spans overlap",
      text: "abcdef",
      spans: [
        { rule: "madd_6", start: 0, end: 6 },
        { rule: "qalqalah", start: 2, end: 3 },
      ],
      want: [["ab", "madd_6"], ["c", "qalqalah"], ["def", "madd_6"]],
    },
    {
      name: "first of equally short spans wins",
      text: "abcd",
      spans: [
        { rule: "iqlab", start: 1, end: 3 },
        { rule: "ikhfa", start: 1, end: 3 },
      ],
      want: [["a", null], ["bc", "iqlab"], ["d", null]],
    },
    {
      name: "neighbouring stretches of one rule merge",
      text: "abcd",
      spans: [
        { rule: "madd_2", start: 0, end: 2 },
        { rule: "madd_2", start: 2, end: 4 },
      ],
      want: [["abcd", "madd_2"]],
    },
    {
      name: "unknown rules and spans out of range are ignored",
      text: "abcd",
      spans: [
        { rule: "mystery", start: 0, end: 2 },
        { rule: "ghunnah", start: 3, end: 9 },
        { rule: "ghunnah", start: 2, end: 2 },
        { rule: "ghunnah", start: -1, end: 1 },
      ],
      want: [["abcd", null]],
    },
    {
      name: "offsets count code points, not UTF-16 units",
      text: "😀ab",
      spans: [{ rule: "ghunnah", start: 1, end: 2 }],
      want: [["😀", null], ["a", "ghunnah"], ["b", null]],
    },
  ];
  it.each(cases)("$name", ({ text, spans, want }) => {
    const got = segmentTajweed(text, spans);
    expect(got.map((s) => [s.text, s.rule])).toEqual(want);
  });

  it.each([
    {
      name: "a rule on a mark alone colours the letter that carries it",
      // beh, fatha, meem: the span covers the fatha only.
      text: "\u0628\u064e\u0645",
      spans: [{ rule: "madd_2", start: 1, end: 2 }],
      want: [["\u0628\u064e" + ZWJ, "madd_2"], [ZWJ + "\u0645", null]],
    },
    {
      name: "a rule on a letter takes its marks along",
      text: "\u0628\u0651\u064e\u0645",
      spans: [{ rule: "qalqalah", start: 0, end: 1 }],
      want: [["\u0628\u0651\u064e" + ZWJ, "qalqalah"], [ZWJ + "\u0645", null]],
    },
    {
      name: "the shortest rule touching a cluster wins",
      text: "\u0628\u064e\u0645",
      spans: [
        { rule: "ghunnah", start: 0, end: 3 },
        { rule: "madd_6", start: 1, end: 2 },
      ],
      want: [["\u0628\u064e" + ZWJ, "madd_6"], [ZWJ + "\u0645", "ghunnah"]],
    },
    {
      name: "a tatweel with its dagger alef is one cluster",
      text: "\u062a\u064e\u0640\u0670\u0628",
      spans: [{ rule: "madd_2", start: 3, end: 4 }],
      want: [["\u062a\u064e" + ZWJ, null], [ZWJ + "\u0640\u0670" + ZWJ, "madd_2"], [ZWJ + "\u0628", null]],
    },
  ])("clusters: $name", ({ text, spans, want }) => {
    const got = segmentTajweed(text, spans);
    expect(got.map((s) => [s.text, s.rule])).toEqual(want);
    expect(plain(got)).toBe(text);
  });

  it("gives each coloured segment its group", () => {
    const got = segmentTajweed("abc", [{ rule: "idghaam_shafawi", start: 0, end: 1 }]);
    expect(got[0].group).toBe("idghaam");
    expect(got[1].group).toBeNull();
    expect(groupOf("madd_muttasil")).toBe("madd-long");
    expect(groupOf("lam_shamsiyyah")).toBe("silent");
  });

  it("keeps letters joined across a colour change inside a word", () => {
    // "بنت": beh, noon, teh; the noon coloured. beh→noon and noon→teh join.
    const got = segmentTajweed("بنت", [{ rule: "ghunnah", start: 1, end: 2 }]);
    expect(got.map((s) => s.text)).toEqual(["ب" + ZWJ, ZWJ + "ن" + ZWJ, ZWJ + "ت"]);
  });

  it("skips marks when finding the joining letters and adds no joiner after a right-joining letter", () => {
    // "بِا" + "ب": beh with kasra then alef (right-joining: joins only to what comes before it).
    const text = "بِاب";
    const got = segmentTajweed(text, [{ rule: "madd_2", start: 2, end: 3 }]);
    expect(got.map((s) => s.text)).toEqual(["بِ" + ZWJ, ZWJ + "ا", "ب"]);
    expect(plain(got)).toBe(text);
  });

  it.each([
    [0x64e, "transparent"],
    [0x670, "transparent"],
    [0x200d, "transparent"],
    [0x627, "right"],
    [0x671, "right"],
    [0x621, "none"],
    [0x6dd, "none"],
    [0x628, "dual"],
    [0x640, "dual"],
    [0x20, "none"],
  ] as const)("joining class of U+%s", (cp, want) => {
    expect(joiningClass(cp)).toBe(want);
  });
});

const PLAIN_BASMALAH =
  "\u0628\u0650\u0633\u0652\u0645\u0650 \u0671\u0644\u0644\u0651\u064e\u0647\u0650 " +
  "\u0671\u0644\u0631\u0651\u064e\u062d\u0652\u0645\u064e\u0670\u0646\u0650 " +
  "\u0671\u0644\u0631\u0651\u064e\u062d\u0650\u064a\u0645\u0650 ";
const TANZIL_BASMALAH = PLAIN_BASMALAH.replace("\u0670", "\u0640\u0670");
const withShadda = (b: string) => b[0] + "\u0651" + b.slice(1);

describe("basmalah stripping", () => {
  it.each([
    { name: "reference spelling", surah: 2, text: PLAIN_BASMALAH + "الٓمٓ", want: "الٓمٓ" },
    { name: "shipped spelling with tatweel", surah: 2, text: TANZIL_BASMALAH + "الٓمٓ", want: "الٓمٓ" },
    { name: "shadda on the first letter", surah: 95, text: withShadda(TANZIL_BASMALAH) + "وَٱلتِّينِ", want: "وَٱلتِّينِ" },
    { name: "shadda, reference spelling", surah: 97, text: withShadda(PLAIN_BASMALAH) + "إِنَّآ", want: "إِنَّآ" },
    { name: "surah 1 keeps its text", surah: 1, text: TANZIL_BASMALAH.trim(), want: TANZIL_BASMALAH.trim() },
    { name: "surah 9 keeps its text", surah: 9, text: "بَرَآءَةٌ", want: "بَرَآءَةٌ" },
    { name: "no trailing space, no strip", surah: 2, text: TANZIL_BASMALAH.trim(), want: TANZIL_BASMALAH.trim() },
  ])("$name", ({ surah, text, want }) => {
    expect(stripBasmalah(surah, 1, text)).toBe(want);
  });

  it("only touches ayah 1", () => {
    expect(stripBasmalah(2, 2, TANZIL_BASMALAH + "x")).toBe(TANZIL_BASMALAH + "x");
  });

  it("shifts spans by the removed code points and drops those inside it", () => {
    const text = TANZIL_BASMALAH + "الٓمٓ";
    const l = Array.from(TANZIL_BASMALAH).length;
    const spans: Span[] = [
      { rule: "hamzat_wasl", start: 7, end: 8 },
      { rule: "madd_6", start: l - 2, end: l + 2 },
      { rule: "madd_6", start: l + 2, end: l + 4 },
      { rule: "madd_2", start: 3, end: l },
    ];
    const got = stripBasmalahSpans(2, 1, text, spans);
    expect(got.text).toBe("الٓمٓ");
    expect(got.spans).toEqual([
      { rule: "madd_6", start: 0, end: 2 },
      { rule: "madd_6", start: 2, end: 4 },
    ]);
  });
});

// The shipped text and tajweed data.
function readText(): Map<string, string> {
  const map = new Map<string, string>();
  for (const line of readFileSync(resolve(dataDir, "bundle/tanzil-uthmani.txt"), "utf8").split("\n")) {
    const [s, a, text] = line.split("|");
    if (text !== undefined && /^\d+$/.test(s)) map.set(`${s}:${a}`, text);
  }
  return map;
}

describe("with the shipped data", () => {
  const text = readText();
  const tajweed = JSON.parse(readFileSync(resolve(dataDir, "bundle/tajweed-dunvel-hafs.json"), "utf8")) as {
    surah: number;
    ayah: number;
    annotations: Span[];
  }[];
  const edits = JSON.parse(readFileSync(resolve(dataDir, "tables/tajweed-edits.json"), "utf8")) as Record<string, [number, number, number][]>;
  const spansOf = (surah: number, ayah: number) => tajweed.find((r) => r.surah === surah && r.ayah === ayah)?.annotations ?? [];

  it("strips the basmalah from ayah 1 of every surah but 1 and 9", () => {
    let stripped = 0;
    for (let surah = 1; surah <= 114; surah++) {
      const ayah1 = text.get(`${surah}:1`)!;
      const rest = stripBasmalah(surah, 1, ayah1);
      if (surah === 1 || surah === 9) {
        expect(rest).toBe(ayah1);
        continue;
      }
      expect(basmalahPrefix(surah, 1, ayah1), `surah ${surah}`).not.toBe("");
      expect(rest.length).toBeGreaterThan(0);
      expect(rest.startsWith(" ")).toBe(false);
      expect([39, 40, 41]).toContain(Array.from(ayah1).length - Array.from(rest).length);
      stripped++;
    }
    expect(stripped).toBe(112);
  });

  // The data set's own text of an ayah: the shipped text without the characters
  // the edit table says were inserted (null where the table changes letters).
  const sourceText = (surah: number, ayah: number): string | null => {
    const shipped = Array.from(text.get(`${surah}:${ayah}`)!);
    const list = edits[`${surah}:${ayah}`] ?? [];
    if (list.some(([, old]) => old !== 0)) return null;
    const drop = new Set<number>();
    let shift = 0;
    for (const [p, , added] of list) {
      for (let k = 0; k < added; k++) drop.add(p + shift + k);
      shift += added;
    }
    return shipped.filter((_, i) => !drop.has(i)).join("");
  };

  it("keeps every mark with its letter and colours whole clusters, on surahs 1 to 3 and 112 to 114", () => {
    let checked = 0;
    const faults: string[] = [];
    for (const surah of [1, 2, 3, 112, 113, 114]) {
      for (let ayah = 1; text.has(`${surah}:${ayah}`); ayah++) {
        const source = sourceText(surah, ayah);
        if (source === null) continue;
        const spans = spansOf(surah, ayah);
        const segments = segmentTajweed(source, spans);
        const where = `${surah}:${ayah}`;
        expect(plain(segments), where).toBe(source);
        let at = 0;
        for (const seg of segments) {
          const letters = seg.text.replaceAll(ZWJ, "");
          const len = Array.from(letters).length;
          const touching = spans.filter((s) => groupOf(s.rule) && s.start < at + len && s.end > at);
          // A segment never starts with a mark: its first cluster has its base letter.
          if (/^\p{M}/u.test(letters)) faults.push(`${where} at ${at}: starts with a mark`);
          if (seg.text.startsWith(ZWJ) !== seg.joinStart || seg.text.endsWith(ZWJ) !== seg.joinEnd) faults.push(`${where} at ${at}: joiners`);
          if (seg.rule === null ? touching.length > 0 : !touching.some((s) => s.rule === seg.rule)) faults.push(`${where} at ${at}: rule`);
          at += len;
        }
        checked++;
      }
    }
    expect(faults).toEqual([]);
    expect(checked).toBeGreaterThan(400);
  });

  it.each([
    // الٓمٓ: the two madd signs carry the rule; each colours the letter under it.
    { ayah: "2:1", letters: ["\u0644\u0653", "\u0645\u0653"] },
    // لِّلْمُتَّقِينَ and ذَٰلِكَ: shadda, kasra and the dagger alef stay on their letters.
    { ayah: "2:2", letters: ["\u0644\u0651\u0650", "\u0630\u064e\u0670"] },
  ])("colours the letters under mark-only rules in $ayah", ({ ayah, letters }) => {
    const [surah, n] = ayah.split(":").map(Number);
    const source = sourceText(surah, n)!;
    const shown = stripBasmalahSpans(surah, n, source, spansOf(surah, n));
    const segments = segmentTajweed(shown.text, shown.spans);
    const coloured = segments.filter((s) => s.rule !== null).map((s) => s.text.replaceAll(ZWJ, ""));
    for (const cluster of letters) {
      expect(coloured.some((c) => c.includes(cluster)), `${ayah} ${cluster}: ${JSON.stringify(coloured)}`).toBe(true);
    }
    for (const seg of segments) expect(/^\p{M}/u.test(seg.text.replaceAll(ZWJ, ""))).toBe(false);
  });

  it("keeps the colours on the right letters after stripping the basmalah", () => {
    // The data set's text of an ayah 1: the shipped text without the
    // characters the edit table says were inserted (tatweels only, here).
    let checked = 0;
    for (let surah = 2; surah <= 114; surah++) {
      if (surah === 9) continue;
      const shipped = Array.from(text.get(`${surah}:1`)!);
      const list = edits[`${surah}:1`] ?? [];
      if (list.some(([, old]) => old !== 0)) continue;
      const drop = new Set<number>();
      let shift = 0;
      for (const [p, , added] of list) {
        for (let k = 0; k < added; k++) drop.add(p + shift + k);
        shift += added;
      }
      const source = shipped.filter((_, i) => !drop.has(i)).join("");
      const spans = spansOf(surah, 1);
      const stripped = stripBasmalahSpans(surah, 1, source, spans);
      expect(stripped.text.length).toBeLessThan(source.length);
      const l = Array.from(source).length - Array.from(stripped.text).length;
      const before = Array.from(source);
      const after = Array.from(stripped.text);
      for (const s of spans.filter((x) => x.start >= l)) {
        const moved = stripped.spans.find((m) => m.rule === s.rule && m.start === s.start - l && m.end === s.end - l);
        expect(moved, `${surah}:1 ${s.rule}`).toBeDefined();
        expect(after.slice(moved!.start, moved!.end).join("")).toBe(before.slice(s.start, s.end).join(""));
      }
      const segs = segmentTajweed(stripped.text, stripped.spans);
      expect(plain(segs)).toBe(stripped.text);
      checked++;
    }
    expect(checked).toBeGreaterThan(100);
  });
});
