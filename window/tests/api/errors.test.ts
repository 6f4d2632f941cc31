import { describe, expect, it } from "vitest";
import { ERROR_CODES, errorMessage, normaliseError } from "../../src/api/errors";
import { CATALOGUES } from "../../src/i18n/catalogues";

describe("ERROR_CODES", () => {
  it("lists the core's 19 codes in declaration order, then unplayable and other", () => {
    expect(ERROR_CODES).toHaveLength(21);
    expect(ERROR_CODES.slice(0, 5)).toEqual(["database", "io", "download", "network", "invalid"]);
    expect(ERROR_CODES[18]).toBe("no_playable_timing");
    expect(ERROR_CODES.slice(19)).toEqual(["unplayable", "other"]);
  });
});

describe("normaliseError", () => {
  class Custom extends Error {}
  const cases: [string, unknown, { code: string; detail: string }][] = [
    ["known code kept", { code: "invalid", detail: "bad range" }, { code: "invalid", detail: "bad range" }],
    ["known code, numeric detail stringified", { code: "no_timing", detail: 7 }, { code: "no_timing", detail: "7" }],
    ["known code, null detail stringified", { code: "io", detail: null }, { code: "io", detail: "null" }],
    ["known code, object detail as JSON", { code: "io", detail: { a: 1 } }, { code: "io", detail: '{"a":1}' }],
    ["unknown code becomes other", { code: "exploded", detail: "boom" }, { code: "other", detail: "boom" }],
    ["code that is an inherited name", { code: "constructor", detail: "x" }, { code: "other", detail: "x" }],
    ["code without detail is not an error object", { code: "io" }, { code: "other", detail: '{"code":"io"}' }],
    ["thrown Error gives its message", new Error("missing field `surah`"), { code: "other", detail: "missing field `surah`" }],
    ["subclass of Error", new Custom("late"), { code: "other", detail: "late" }],
    ["thrown string", "Unknown command foo", { code: "other", detail: "Unknown command foo" }],
    ["thrown number", 42, { code: "other", detail: "42" }],
    ["undefined", undefined, { code: "other", detail: "" }],
  ];
  it.each(cases)("%s", (_name, thrown, expected) => {
    expect(normaliseError(thrown)).toEqual(expected);
  });

  it("is idempotent on its own results", () => {
    const once = normaliseError({ code: "download_busy", detail: "" });
    expect(normaliseError(once)).toEqual(once);
  });
});

describe("errorMessage", () => {
  it("applies the code's message to the detail", () => {
    expect(errorMessage(CATALOGUES.en.errors, { code: "invalid", detail: "bad range" })).toBe("Error: bad range");
  });
  it("shows the other message as the detail alone", () => {
    const unknown = normaliseError({ code: "weird", detail: "something odd" });
    expect(errorMessage(CATALOGUES.en.errors, unknown)).toBe("something odd");
  });
});
