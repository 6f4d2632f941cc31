// What the setup screen shows for each data source while the import runs,
// reduced from the catalogue, the last progress event and the error.
import type { CatalogueEntry } from "../../api/types";
import type { SourceKind } from "../../i18n/catalogues";

export interface SetupProgress {
  source: string;
  phase: string;
  step: string;
}

export type EntryState = "wait" | "busy" | "done" | "error";

/** Reads a "setup://progress" payload; anything malformed is ignored (null). */
export function parseProgress(payload: unknown): SetupProgress | null {
  if (typeof payload !== "object" || payload === null) return null;
  const p = payload as Record<string, unknown>;
  return {
    source: typeof p.source === "string" ? p.source : "",
    phase: typeof p.phase === "string" ? p.phase : "",
    step: typeof p.step === "string" ? p.step : "",
  };
}

/** The sources this language installs: shared ones and its own, in catalogue order. */
export function setupSources(catalogue: readonly CatalogueEntry[] | undefined, locale: string): CatalogueEntry[] {
  return (catalogue ?? []).filter((e) => e.locale === null || e.locale === undefined || e.locale === locale);
}

const SHARED_KINDS: Readonly<Record<string, SourceKind>> = {
  "tanzil-uthmani": "text",
  "tajweed-dunvel-hafs": "tajweed",
  "kfgqpc-v4": "mushaf",
};

/**
 * What a source is, in the terms a reader uses: every source with a language is
 * that language's translation; the shared ones are known by id. Null for a
 * source this window does not know (it is then shown by its catalogue name).
 */
export function sourceKind(entry: CatalogueEntry): SourceKind | null {
  if (entry.locale !== null && entry.locale !== undefined) return "translation";
  return SHARED_KINDS[entry.id] ?? null;
}

export function entryStates(
  entries: readonly CatalogueEntry[],
  progress: SetupProgress | null,
  failed: boolean,
): EntryState[] {
  const busy = progress ? entries.findIndex((e) => e.id === progress.source) : -1;
  const finished = progress?.phase === "done";
  return entries.map((_, i) => {
    if (failed) return "error";
    if (finished || (busy >= 0 && i < busy)) return "done";
    if (i === busy) return "busy";
    return "wait";
  });
}
