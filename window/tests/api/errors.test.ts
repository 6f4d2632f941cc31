import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { ERROR_CODES, errorMessage, normaliseError } from "../../src/api/errors";
import { CATALOGUES } from "../../src/i18n/catalogues";

const core = resolve(__dirname, "../../../src/core");

/** The variants of the core's ErrorCode enum, in declaration order (core/error.h). */
function coreVariants(): string[] {
  const header = readFileSync(resolve(core, "error.h"), "utf8");
  const body = /enum class ErrorCode\b[^{]*\{([^}]*)\}/.exec(header)?.[1];
  if (body === undefined) throw new Error("no enum class ErrorCode in core/error.h");
  return body
    .replace(/\/\/.*$/gm, "")
    .split(",")
    .map((name) => name.trim())
    .filter((name) => name.length > 0);
}

/** The core's table of [code name, variant], in table order (core/error.cpp). */
function coreNames(): [string, string][] {
  const source = readFileSync(resolve(core, "error.cpp"), "utf8");
  return [...source.matchAll(/\{\s*"([a-z0-9_]+)"\s*,\s*"([A-Za-z0-9]+)"\s*\}/g)].map((m) => [m[1], m[2]]);
}

describe("ERROR_CODES", () => {
  it("lists the core's codes, read from its own table, in declaration order, then unplayable and other", () => {
    const variants = coreVariants();
    const names = coreNames();
    expect(variants.length).toBeGreaterThan(0);
    // The table names every variant of the enum, in the same order.
    expect(names.map(([, variant]) => variant)).toEqual(variants);
    expect(ERROR_CODES.slice(0, -2)).toEqual(names.map(([code]) => code));
    expect(ERROR_CODES.slice(-2)).toEqual(["unplayable", "other"]);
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
