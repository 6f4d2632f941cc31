import { describe, expect, it } from "vitest";
import { expand, startIndex, wholeQuran } from "../../src/player/queue";

describe("whole-Qur'an queue", () => {
  const { items, origins } = expand(wholeQuran());

  it("puts a basmalah intro before ayah 1 of every surah but 1 and 9", () => {
    expect(wholeQuran().refs).toHaveLength(6236);
    expect(items).toHaveLength(6236 + 112);
    expect(items.slice(6, 9)).toEqual([
      { surah: 1, ayah: 7, intro: false },
      { surah: 2, ayah: 1, intro: true },
      { surah: 2, ayah: 1, intro: false },
    ]);
    expect(items.filter((i) => i.intro && (i.surah === 9 || i.surah === 1))).toEqual([]);
    expect(origins[7]).toBe(7);
    expect(origins[8]).toBe(7);
  });

  it.each([
    [1, 1, 0],
    [2, 1, 7],
    [2, 2, 9],
  ])("starts %i:%i at item %i", (surah, ayah, index) => {
    expect(startIndex(origins, { surah, ayah })).toBe(index);
  });

  it("starts surah 9 on its first ayah", () => {
    const at = startIndex(origins, { surah: 9, ayah: 1 });
    expect(items[at]).toEqual({ surah: 9, ayah: 1, intro: false });
    expect(items[at - 1]).toEqual({ surah: 8, ayah: 75, intro: false });
  });
});
