import { describe, expect, it } from "vitest";
import { removeAll, sortEntries } from "../../../src/views/history/sort";

const rows = [
  { surah: 18, ayah: 10, created_at: "2026-01-01T10:00:00+07:00" },
  { surah: 2, ayah: 255, created_at: "2026-03-05T08:00:00+07:00" },
  { surah: 2, ayah: 3, created_at: "2026-02-01T09:30:00+07:00" },
];
const refs = (list: typeof rows) => list.map((r) => `${r.surah}:${r.ayah}`);

describe("sortEntries", () => {
  it.each([
    ["newest", ["2:255", "2:3", "18:10"]],
    ["oldest", ["18:10", "2:3", "2:255"]],
    ["mushaf", ["2:3", "2:255", "18:10"]],
  ] as const)("%s", (order, expected) => {
    expect(refs(sortEntries(rows, order))).toEqual(expected);
  });

  // As the core lists them: newest first, the first two made in the same second.
  const sameSecond = [
    { surah: 3, ayah: 1, created_at: "2026-04-01T10:00:07+07:00" },
    { surah: 1, ayah: 5, created_at: "2026-04-01T10:00:07+07:00" },
    { surah: 9, ayah: 2, created_at: "2026-04-01T10:00:06+07:00" },
  ];
  it.each([
    ["newest", ["3:1", "1:5", "9:2"]],
    ["oldest", ["9:2", "1:5", "3:1"]],
  ] as const)("%s keeps the core's order of entries made in the same second", (order, expected) => {
    expect(refs(sortEntries(sameSecond, order))).toEqual(expected);
  });

  it("puts 2:255 before 18:10 in mushaf order whatever their dates, and leaves the input alone", () => {
    const two = [rows[1], rows[0]].map((r, i) => ({ ...r, created_at: i === 0 ? "2026-12-01" : "2020-01-01" }));
    expect(refs(sortEntries(two, "mushaf"))).toEqual(["2:255", "18:10"]);
    expect(refs(sortEntries(rows, "newest"))).not.toEqual(refs(rows));
    expect(refs(rows)).toEqual(["18:10", "2:255", "2:3"]);
  });
});

describe("removeAll", () => {
  it("removes one after the other and stops at the first failure", async () => {
    const done: number[] = [];
    const ok = await removeAll([1, 2, 3, 4], async (n) => {
      if (n === 3) throw new Error("locked");
      done.push(n);
    });
    expect(ok).toBe(false);
    expect(done).toEqual([1, 2]);
    expect(await removeAll([1, 2], async () => undefined)).toBe(true);
  });
});
