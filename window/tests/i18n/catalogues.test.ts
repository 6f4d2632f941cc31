import { describe, expect, it } from "vitest";
import { ERROR_CODES } from "../../src/api/errors";
import { CATALOGUES, lookup, SETUP_STEPS } from "../../src/i18n/catalogues";
import { LANGUAGES } from "../../src/i18n/languages";

type Leaf = "text" | "function";

function shape(node: unknown, path = ""): [string, Leaf][] {
  if (typeof node === "function") return [[path, "function"]];
  if (typeof node === "string") return [[path, "text"]];
  return Object.entries(node as Record<string, unknown>).flatMap(([k, v]) => shape(v, path ? `${path}.${k}` : k));
}

describe("catalogues", () => {
  const english = shape(CATALOGUES.en);

  it.each(LANGUAGES.map((l) => l.code))("%s has the same leaves, in the same order, as English", (code) => {
    expect(shape(CATALOGUES[code])).toEqual(english);
  });

  it.each(LANGUAGES.map((l) => l.code))("%s has a message for every error code, in code order", (code) => {
    const errors = CATALOGUES[code].errors;
    expect(Object.keys(errors)).toEqual([...ERROR_CODES]);
    for (const c of ERROR_CODES) {
      const text = errors[c]("DETAIL");
      expect(text.trim().length).toBeGreaterThan(0);
    }
    expect(errors.other("only this")).toBe("only this");
  });

  it.each(LANGUAGES.map((l) => l.code))("%s names every setup step", (code) => {
    expect(Object.keys(CATALOGUES[code].setup.steps)).toEqual([...SETUP_STEPS]);
  });

  it("lookup ignores inherited members", () => {
    expect(lookup(CATALOGUES.en.setup.steps, "done")).toBe("done");
    expect(lookup(CATALOGUES.en.setup.steps, "toString")).toBeUndefined();
  });
});
