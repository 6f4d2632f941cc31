// The translation of one page, beside the page: one section per surah run on
// the page, one row per ayah.
import { useEffect, useState } from "preact/hooks";
import { api } from "../../../api/api";
import type { AyahRow } from "../../../api/types";
import type { Surah } from "../../../quran/surahs";
import { useLanguage } from "../../../i18n/context";
import { pageSegments } from "../../../quran/positions";
import { stripTranslationNumber } from "../text";
import { TranslationText } from "../TranslationText";

type Loaded = { page: number; state: "loading" } | { page: number; state: "failed" } | { page: number; state: "ready"; runs: AyahRow[][] };

export function PageTranslation({ page, surahs }: { page: number; surahs: readonly Surah[] }) {
  const { t, num, locale } = useLanguage();
  const [loaded, setLoaded] = useState<Loaded>({ page, state: "loading" });

  useEffect(() => {
    let live = true;
    setLoaded({ page, state: "loading" });
    Promise.all(pageSegments(page).map((run) => api.ayat(run.surah, run.first, run.last, false))).then(
      (runs) => live && setLoaded({ page, state: "ready", runs: runs.map((r) => r ?? []) }),
      () => live && setLoaded({ page, state: "failed" }),
    );
    return () => {
      live = false;
    };
  }, [page, locale]);

  const state = loaded.page === page ? loaded : ({ page, state: "loading" } as const);
  return (
    <div class="flex flex-col gap-4" aria-busy={state.state === "loading"}>
      {state.state === "loading" && <p class="text-sm text-muted">{t.common.loading}</p>}
      {state.state === "failed" && <p class="text-sm text-danger">{t.mushaf.translationFailed}</p>}
      {state.state === "ready" &&
        state.runs.map((rows, i) => {
          const n = pageSegments(page)[i]?.surah ?? rows[0]?.surah ?? 0;
          const name = surahs.find((s) => s.n === n)?.name_translit ?? num(n);
          return (
            <section key={`${n}-${i}`} class="flex flex-col gap-3">
              <h3 class="text-sm font-semibold text-muted">{name}</h3>
              <ol class="flex flex-col gap-3">
                {rows.map((row) => (
                  <li key={row.ayah} class="flex gap-3" data-ayah-row={`${row.surah}:${row.ayah}`}>
                    <span class="flex size-7 shrink-0 items-center justify-center rounded-full border border-line-strong text-xs font-medium tabular-nums">
                      {row.ayah}
                    </span>
                    <div class="flex min-w-0 flex-1 flex-col gap-2">
                      <TranslationText text={row.translation ? stripTranslationNumber(row.translation, row.ayah) : ""} footnotes={row.footnotes} />
                    </div>
                  </li>
                ))}
              </ol>
            </section>
          );
        })}
    </div>
  );
}
