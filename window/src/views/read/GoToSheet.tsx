// The go-to sheet: a surah and ayah, a juz, or a page.
import { useEffect, useId, useMemo, useState } from "preact/hooks";
import type { Surah } from "../../quran/surahs";
import { useLanguage } from "../../i18n/context";
import { JUZ_COUNT, juzOfPage, juzStart, PAGE_COUNT, type Ref } from "../../quran/positions";
import { Button } from "../../ui/Button";
import { Segmented } from "../../ui/Segmented";
import { Sheet } from "../../ui/Sheet";
import { matchSurahs, parseAyahInput, parsePageInput } from "./text";

export type GoToTab = "surah" | "juz" | "page";

export interface SurahTabState {
  selected: number;
  filter: string;
  ayah: string;
}

export interface GoToSheetProps {
  open: boolean;
  onClose: () => void;
  surahs: readonly Surah[];
  place: Ref;
  /** The page the page field and the juz grid start from. */
  currentPage: number;
  tab: GoToTab;
  onTab: (tab: GoToTab) => void;
  /** The surah tab's choices; they live as long as the tab stays chosen. */
  surahTab: SurahTabState;
  onSurahTab: (state: SurahTabState) => void;
  onGo: (ref: Ref) => void;
  onPage: (page: number) => void;
}

const FIELD = "min-h-10 rounded-lg border border-line-strong bg-surface px-3 text-ink placeholder:text-muted";

export function GoToSheet(props: GoToSheetProps) {
  const { t, num } = useLanguage();
  const { open, onClose, tab, onTab } = props;
  return (
    <Sheet open={open} title={t.reader.goTo} onClose={onClose}>
      <div class="flex flex-col gap-4">
        <Segmented
          label={t.reader.goTo}
          full
          value={tab}
          onChange={onTab}
          options={[
            { value: "surah", label: t.reader.surah },
            { value: "juz", label: t.reader.juz },
            { value: "page", label: t.reader.page },
          ]}
        />
        {/* One height for every tab and filter: the sheet does not jump as they change. */}
        <div class="min-h-[28rem]">
        {tab === "surah" && <SurahTab {...props} />}
        {tab === "juz" && (
          <div class="grid grid-cols-6 gap-2">
            {Array.from({ length: JUZ_COUNT }, (_, i) => i + 1).map((j) => {
              const current = j === juzOfPage(props.currentPage);
              return (
                <button
                  key={j}
                  type="button"
                  aria-current={current ? "true" : undefined}
                  aria-label={`${t.reader.juz} ${num(j)}`}
                  onClick={() => props.onGo(juzStart(j))}
                  class={`min-h-10 rounded-lg border text-sm font-medium tabular-nums ${
                    current ? "border-action bg-action-soft text-action" : "border-line hover:bg-sunken"
                  }`}
                >
                  {num(j)}
                </button>
              );
            })}
          </div>
        )}
        {tab === "page" && <PageTab currentPage={props.currentPage} onPage={props.onPage} />}
        </div>
      </div>
    </Sheet>
  );
}

function SurahTab({ open, surahs, surahTab, onSurahTab, onGo }: GoToSheetProps) {
  const { t, num } = useLanguage();
  const listId = useId();
  const ayahId = useId();
  const hintId = useId();
  const { selected, filter, ayah } = surahTab;
  const shown = useMemo(() => matchSurahs(surahs, filter).surahs, [surahs, filter]);
  const count = surahs.find((s) => s.n === selected)?.ayat_count ?? 286;
  const target = parseAyahInput(ayah, count);
  // Set when an ayah was refused; cleared as soon as the form changes.
  const [refused, setRefused] = useState(false);

  // The chosen surah is in view whenever the sheet opens or the choice moves.
  useEffect(() => {
    if (!open) return;
    const frame = requestAnimationFrame(() => document.getElementById(`${listId}-${selected}`)?.scrollIntoView?.({ block: "nearest" }));
    return () => cancelAnimationFrame(frame);
  }, [open, listId, selected, shown]);

  const go = () => {
    if (!shown.some((s) => s.n === selected)) return;
    if (target === null) {
      setRefused(true);
      return;
    }
    onGo({ surah: selected, ayah: target });
  };
  const submit = (e: Event) => {
    e.preventDefault();
    go();
  };
  const change = (next: SurahTabState) => {
    setRefused(false);
    onSurahTab(next);
  };
  const onFilter = (value: string) => {
    const match = matchSurahs(surahs, value);
    // The choice follows the filter: it stays where it is while still listed,
    // else moves to the first surah found; "2:255" also fills in the ayah.
    const keep = match.surahs.some((s) => s.n === selected);
    change({
      filter: value,
      selected: keep || match.surahs.length === 0 ? selected : match.surahs[0].n,
      ayah: match.ayah !== null ? String(match.ayah) : ayah,
    });
  };
  const move = (step: number) => {
    const at = shown.findIndex((s) => s.n === selected);
    const next = shown[Math.min(Math.max(at + step, 0), shown.length - 1)];
    if (next) change({ ...surahTab, selected: next.n });
  };

  return (
    // Checked here rather than by the browser, which would block the submit silently.
    <form class="flex flex-col gap-3" noValidate onSubmit={submit}>
      <input
        type="search"
        value={filter}
        placeholder={t.picker.filter}
        aria-label={t.picker.filter}
        aria-controls={listId}
        onInput={(e) => onFilter(e.currentTarget.value)}
        onKeyDown={(e) => {
          // The arrows move through the list from the filter too.
          if (e.key === "ArrowDown" || e.key === "ArrowUp") {
            e.preventDefault();
            move(e.key === "ArrowDown" ? 1 : -1);
          }
        }}
        class={FIELD}
      />
      <ul
        id={listId}
        role="listbox"
        tabIndex={0}
        aria-label={t.picker.list}
        aria-activedescendant={shown.some((s) => s.n === selected) ? `${listId}-${selected}` : undefined}
        onKeyDown={(e) => {
          if (e.key === "ArrowDown" || e.key === "ArrowUp") {
            e.preventDefault();
            move(e.key === "ArrowDown" ? 1 : -1);
          } else if (e.key === "Enter") {
            e.preventDefault();
            go();
          }
        }}
        class="h-[18rem] overflow-y-auto rounded-lg border border-line p-1"
      >
        {shown.length === 0 && (
          <li role="presentation" class="px-3 py-2 text-muted" aria-live="polite">
            {t.picker.noMatch}
          </li>
        )}
        {shown.map((s) => {
          const on = s.n === selected;
          return (
            <li
              key={s.n}
              id={`${listId}-${s.n}`}
              role="option"
              aria-selected={on}
              onClick={() => change({ ...surahTab, selected: s.n })}
              onDblClick={() => onGo({ surah: s.n, ayah: 1 })}
              class={`flex cursor-pointer items-center justify-between gap-3 rounded-md px-3 py-2 ${
                on ? "bg-action-soft text-action" : "hover:bg-sunken"
              }`}
            >
              <span class="truncate">
                {num(s.n)}. {s.name_translit}
              </span>
              <span class="shrink-0 text-sm text-muted tabular-nums">{num(s.start_page)}</span>
            </li>
          );
        })}
      </ul>
      <div class="flex items-end gap-3">
        <label for={ayahId} class="flex flex-1 flex-col gap-1 text-sm font-medium">
          {t.picker.ayah}
          <input
            id={ayahId}
            type="number"
            inputMode="numeric"
            min={1}
            max={count}
            step={1}
            value={ayah}
            placeholder={`1–${count}`}
            aria-invalid={refused ? "true" : undefined}
            aria-describedby={refused ? hintId : undefined}
            onInput={(e) => change({ ...surahTab, ayah: e.currentTarget.validity?.badInput ? "x" : e.currentTarget.value })}
            class={`${FIELD} font-normal`}
          />
        </label>
        <Button tone="primary" type="submit">
          {t.common.open}
        </Button>
      </div>
      <p id={hintId} role="alert" class="min-h-5 text-sm text-danger">
        {refused ? t.picker.ayahRange(num(1), num(count)) : ""}
      </p>
    </form>
  );
}

function PageTab({ currentPage, onPage }: { currentPage: number; onPage: (page: number) => void }) {
  const { t } = useLanguage();
  const [raw, setRaw] = useState("");
  const id = useId();
  const page = parsePageInput(raw);
  return (
    <form
      class="flex items-center gap-3"
      onSubmit={(e) => {
        e.preventDefault();
        if (page === null) return;
        setRaw("");
        onPage(page);
      }}
    >
      <label for={id} class="sr-only">
        {t.reader.page}
      </label>
      <input
        id={id}
        type="number"
        inputMode="numeric"
        min={1}
        max={PAGE_COUNT}
        step={1}
        value={raw}
        placeholder={String(currentPage)}
        onInput={(e) => setRaw(e.currentTarget.validity?.badInput ? "x" : e.currentTarget.value)}
        class={`${FIELD} w-28`}
      />
      <span class="text-muted">/ {PAGE_COUNT}</span>
      <Button tone="primary" type="submit" disabled={page === null} class="ms-auto">
        {t.common.open}
      </Button>
    </form>
  );
}
