// The key to the tajweed colours, with the credit of the data set.
import { lookup } from "../i18n/catalogues";
import { useLanguage } from "../i18n/context";
import { GROUP_RULES, GROUPS } from "./segment";

export const TAJWEED_DATA_URL = "https://github.com/cpfair/quran-tajweed";
export const CC_BY_4_URL = "https://creativecommons.org/licenses/by/4.0/";

export function TajweedLegend() {
  const { t } = useLanguage();
  return (
    <details class="rounded-xl border border-line bg-surface px-4 py-2 text-sm">
      <summary class="cursor-pointer py-1 font-medium">{t.tajweed.legend}</summary>
      <p class="mt-2 text-muted">{t.tajweed.note}</p>
      <ul class="mt-3 grid grid-cols-1 gap-x-6 gap-y-2 sm:grid-cols-2">
        {GROUPS.map((g) => (
          <li key={g} class="flex items-center gap-3">
            <span lang="ar" dir="rtl" data-tajweed-group={g} aria-hidden="true" class="w-8 shrink-0 text-center font-[Amiri,serif] text-xl leading-loose">
              بـ
            </span>
            <span>{GROUP_RULES[g].map((r) => lookup(t.tajweed.rules, r) ?? r).join(" · ")}</span>
          </li>
        ))}
      </ul>
      <p class="mt-3 text-xs text-muted">
        {t.tajweed.credit}{" "}
        <a href={TAJWEED_DATA_URL} class="underline">
          cpfair/quran-tajweed
        </a>
        {", "}
        <a href={CC_BY_4_URL} class="underline">
          CC BY 4.0
        </a>{" "}
        {t.tajweed.creditNote}
      </p>
    </details>
  );
}
