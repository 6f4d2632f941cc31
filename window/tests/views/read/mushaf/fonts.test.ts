import { describe, expect, it } from "vitest";
import { fontUrl, makeFontLoader, type FontHost } from "../../../../src/views/read/mushaf/fonts";
import { deferred } from "../../../helpers/fakeTransport";

function host(outcomes: ("ok" | "fail")[]) {
  const loads: { family: string; url: string }[] = [];
  const rules: string[] = [];
  const h: FontHost = {
    load(family, url) {
      loads.push({ family, url });
      return outcomes.shift() === "fail" ? Promise.reject(new Error("404")) : Promise.resolve();
    },
    insertRule(rule) {
      rules.push(rule);
    },
  };
  return { h, loads, rules };
}

describe("font loading", () => {
  it("loads a family once, with its plain palette rule", async () => {
    const { h, loads, rules } = host(["ok"]);
    const loader = makeFontLoader(h);
    const [a, b] = await Promise.all([loader.load("QPC P3", "qpc-p3", "p3"), loader.load("QPC P3", "qpc-p3", "p3")]);
    expect([a, b]).toEqual([true, true]);
    expect(await loader.load("QPC P3", "qpc-p3", "p3")).toBe(true);
    expect(loads).toEqual([{ family: "QPC P3", url: "mushaf://localhost/p3.woff2" }]);
    expect(rules).toEqual(['@font-palette-values --qpc-p3-plain { font-family: "QPC P3"; base-palette: 3; }']);
  });

  it("asks again after a failed load, and then keeps the family", async () => {
    const { h, loads } = host(["fail", "ok"]);
    const loader = makeFontLoader(h);
    expect(await loader.load("QPC Header", "qpc-header", "header")).toBe(false);
    expect(await loader.load("QPC Header", "qpc-header", "header")).toBe(true);
    expect(await loader.load("QPC Header", "qpc-header", "header")).toBe(true);
    expect(loads.length).toBe(2);
  });

  it("shares one pending load between callers", async () => {
    const gate = deferred<void>();
    let calls = 0;
    const loader = makeFontLoader({
      load: () => {
        calls++;
        return gate.promise;
      },
      insertRule: () => undefined,
    });
    const first = loader.load("QPC P1", "qpc-p1", "p1");
    const second = loader.load("QPC P1", "qpc-p1", "p1");
    gate.resolve();
    expect(await Promise.all([first, second])).toEqual([true, true]);
    expect(calls).toBe(1);
  });

  it("still loads the font when the palette rule cannot be inserted", async () => {
    const loader = makeFontLoader({
      load: () => Promise.resolve(),
      insertRule: () => {
        throw new Error("no palettes");
      },
    });
    expect(await loader.load("QPC P2", "qpc-p2", "p2")).toBe(true);
  });

  it("addresses fonts in the mushaf scheme", () => {
    expect(fontUrl("p604")).toBe("mushaf://localhost/p604.woff2");
  });
});
