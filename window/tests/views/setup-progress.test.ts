import { describe, expect, it } from "vitest";
import type { CatalogueEntry } from "../../src/api/types";
import { entryStates, parseProgress, setupSources, sourceKind } from "../../src/views/setup/progress";

const entry = (id: string, locale: string | null): CatalogueEntry => ({
  id,
  locale,
  licence: "x",
  attribution_url: "",
});

const catalogue = [
  entry("tanzil-uthmani", null),
  entry("tajweed-dunvel-hafs", null),
  entry("quranenc-indonesian-affairs", "id"),
  entry("quranenc-english-saheeh", "en"),
  entry("kfgqpc-v4", null),
];

describe("setup sources", () => {
  it("lists the shared sources and the language's own, in catalogue order", () => {
    expect(setupSources(catalogue, "en").map((e) => e.id)).toEqual([
      "tanzil-uthmani",
      "tajweed-dunvel-hafs",
      "quranenc-english-saheeh",
      "kfgqpc-v4",
    ]);
    expect(setupSources(undefined, "en")).toEqual([]);
  });

  const list = setupSources(catalogue, "en");
  const p = (source: string, phase = "run", step = "text") => ({ source, phase, step });
  it.each([
    ["nothing reported yet", null, false, ["wait", "wait", "wait", "wait"]],
    ["first source busy", p("tanzil-uthmani"), false, ["busy", "wait", "wait", "wait"]],
    ["translation busy", p("quranenc-english-saheeh", "run", "stems"), false, ["done", "done", "busy", "wait"]],
    ["finished", p("", "done", "done"), false, ["done", "done", "done", "done"]],
    ["unknown source", p("something-else"), false, ["wait", "wait", "wait", "wait"]],
    ["failed", p("tajweed-dunvel-hafs"), true, ["error", "error", "error", "error"]],
  ] as const)("%s", (_name, progress, failed, states) => {
    expect(entryStates(list, progress, failed)).toEqual(states);
  });

  it("reads payloads defensively", () => {
    expect(parseProgress(null)).toBeNull();
    expect(parseProgress({ source: "a", phase: 3 })).toEqual({ source: "a", phase: "", step: "" });
  });
});

describe("source kinds", () => {
  it.each([
    ["tanzil-uthmani", null, "text"],
    ["tajweed-dunvel-hafs", null, "tajweed"],
    ["kfgqpc-v4", null, "mushaf"],
    ["quranenc-english-saheeh", "en", "translation"],
    ["tanzil-bengali-muhiuddin", "bn", "translation"],
    ["something-new", null, null],
  ] as const)("%s is %s", (id, locale, kind) => {
    expect(sourceKind(entry(id, locale))).toBe(kind);
  });
});
