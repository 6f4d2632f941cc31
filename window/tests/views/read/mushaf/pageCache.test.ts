import { describe, expect, it } from "vitest";
import { makePageCache, parseLines, watchPage, type PageState } from "../../../../src/views/read/mushaf/pageCache";
import { deferred } from "../../../helpers/fakeTransport";

const page3 = [
  { t: "a", c: false, w: "ﱁ ﱂ ﱃ", a: [13, 13, 14] },
  { t: "s", c: true, w: "ﱅ", s: 3 },
  { t: "b", c: true, w: "", s: 3 },
];

describe("parseLines", () => {
  it("reads ayah lines, headers and basmalah lines", () => {
    expect(parseLines(page3)).toEqual([
      { t: "a", words: ["ﱁ", "ﱂ", "ﱃ"], ayat: [13, 13, 14], c: false, ends: [false, true, true] },
      { t: "s", w: "ﱅ", s: 3 },
      { t: "b", s: 3 },
    ]);
  });

  it("gives words without ayah numbers 0 and refuses what is not a list", () => {
    expect(parseLines([{ t: "a", c: true, w: "x y" }])).toEqual([{ t: "a", words: ["x", "y"], ayat: [0, 0], c: true, ends: [false, false] }]);
    expect(parseLines(null)).toBeNull();
    expect(parseLines({})).toBeNull();
  });
});

describe("ayah ends", () => {
  it("marks the last word of each ayah on the page, across lines and headers", () => {
    const lines = parseLines([
      { t: "a", c: false, w: "a b c", a: [5, 5, 6] },
      { t: "a", c: false, w: "d e", a: [6, 6] },
      { t: "s", c: true, w: "h", s: 3 },
      { t: "a", c: false, w: "f g", a: [7, 7] },
    ])!;
    expect(lines.map((l) => (l.t === "a" ? l.ends : null))).toEqual([[false, true, false], [false, true], null, [false, true]]);
  });
});

describe("page cache", () => {
  it("asks for a page once while it succeeds, and the next two pages ahead", async () => {
    const asked: number[] = [];
    const cache = makePageCache(async (page) => {
      asked.push(page);
      return page3;
    });
    const states: PageState[] = [];
    watchPage(cache, 3, (s) => states.push(s));
    watchPage(cache, 3, (s) => states.push(s));
    await new Promise((ok) => setTimeout(ok, 0));
    expect(asked).toEqual([3, 4, 5]);
    expect(states.map((s) => s.state)).toEqual(["ready", "ready"]);
  });

  it("does not prefetch past the last page", () => {
    const asked: number[] = [];
    const cache = makePageCache(async (page) => {
      asked.push(page);
      return page3;
    });
    watchPage(cache, 603, () => undefined);
    expect(asked).toEqual([603, 604]);
  });

  it.each([
    { name: "a failed request", answer: () => Promise.reject(new Error("closed")) },
    { name: "a missing page", answer: () => Promise.resolve(null) },
  ])("asks again after $name", async ({ answer }) => {
    let calls = 0;
    const cache = makePageCache((page) => {
      if (page !== 7) return Promise.resolve(page3);
      calls++;
      return calls === 1 ? answer() : Promise.resolve(page3);
    });
    expect(await cache.get(7)).toBeNull();
    expect(await cache.get(7)).not.toBeNull();
    expect(await cache.get(7)).not.toBeNull();
    expect(calls).toBe(2);
  });

  it("drops a late answer for a page that is no longer shown", async () => {
    const slow = deferred<unknown>();
    const cache = makePageCache((page) => (page === 1 ? slow.promise : Promise.resolve(page3)));
    const seen: string[] = [];
    const cancel = watchPage(cache, 1, (s) => seen.push(`1:${s.state}`));
    cancel();
    watchPage(cache, 2, (s) => seen.push(`2:${s.state}`));
    await new Promise((ok) => setTimeout(ok, 0));
    slow.resolve(page3);
    await new Promise((ok) => setTimeout(ok, 0));
    expect(seen).toEqual(["2:ready"]);
  });
});
