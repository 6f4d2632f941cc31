// The search screen: a field that searches while typing (never remembered) and
// on submit (remembered), the recent searches as chips, and the hits.
import { Eraser, Search, Trash2 } from "lucide-preact";
import type { TargetedEvent } from "preact";
import { useCallback, useEffect, useMemo, useRef, useState } from "preact/hooks";
import { api } from "../../api/api";
import { useFrame } from "../../frame/context";
import { useMounted } from "../../hooks/useMounted";
import { useLanguage } from "../../i18n/context";
import { Button } from "../../ui/Button";
import { Segmented } from "../../ui/Segmented";
import { Sheet } from "../../ui/Sheet";
import { Toolbar } from "../../ui/Toolbar";
import { ArabicLine } from "./ArabicLine";
import { Highlighted } from "./highlight";
import {
  correctionLine,
  countLine,
  hitKey,
  moreToLoad,
  orderHits,
  readOutcome,
  shownMarks,
  withMore,
  type Hit,
  type Order,
  type Outcome,
} from "./results";
import { shownArabic, stripTranslationNumber, surahName } from "./text";

/** Quiet time after the last key before a live search runs. */
export const TYPING_DELAY_MS = 200;

interface Searching {
  outcome: Outcome | null;
  run: (query: string, remember: boolean) => Promise<void>;
  /** Loads the next page of the shown results' hits; resolves to the hits added. */
  more: () => Promise<Hit[]>;
  /** Whether a next page is on its way. */
  loadingMore: boolean;
  /** Forgets the shown results and any answer still on its way. */
  reset: () => void;
}

/**
 * Runs searches and keeps the answer of the newest one: every run takes a
 * number, and an answer whose number is no longer the latest is dropped, so a
 * slow live search cannot replace what a later one showed.
 */
function useSearching(onRemembered: () => void): Searching {
  const [outcome, setOutcome] = useState<Outcome | null>(null);
  const [loadingMore, setLoadingMore] = useState(false);
  // The query the shown results answer, and the results themselves, for the next page.
  const shown = useRef<{ query: string; outcome: Outcome } | null>(null);
  const latest = useRef(0);
  const alive = useMounted();

  const run = useCallback(
    async (query: string, remember: boolean) => {
      const seq = ++latest.current;
      setLoadingMore(false);
      if (!query.trim()) {
        shown.current = null;
        setOutcome(null);
        return;
      }
      try {
        const result = await api.search(query, remember);
        if (!alive.current || seq !== latest.current) return;
        const read = readOutcome(result);
        shown.current = { query, outcome: read };
        setOutcome(read);
        if (remember) onRemembered();
      } catch {
        // The previous results stay.
      }
    },
    [onRemembered, alive],
  );

  const more = useCallback(async (): Promise<Hit[]> => {
    const current = shown.current;
    if (!current || moreToLoad(current.outcome) === 0) return [];
    const seq = latest.current;
    setLoadingMore(true);
    try {
      const next = readOutcome(await api.search(current.query, false, current.outcome.hits.length));
      if (!alive.current || seq !== latest.current) return [];
      const merged = withMore(current.outcome, next);
      shown.current = { query: current.query, outcome: merged };
      setOutcome(merged);
      return merged.hits.slice(current.outcome.hits.length);
    } catch {
      return []; // The loaded hits stay, and the button with them.
    } finally {
      if (alive.current && seq === latest.current) setLoadingMore(false);
    }
  }, [alive]);

  const reset = useCallback(() => {
    latest.current++;
    shown.current = null;
    setLoadingMore(false);
    setOutcome(null);
  }, []);

  return { outcome, run, more, loadingMore, reset };
}

export function SearchView() {
  const { t, num } = useLanguage();
  const { surahs, onOpen } = useFrame();
  const [query, setQuery] = useState("");
  const [order, setOrder] = useState<Order>("mushaf");
  const [recent, setRecent] = useState<string[]>([]);
  const [asking, setAsking] = useState(false);
  const field = useRef<HTMLInputElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const alive = useMounted();

  const loadRecent = useCallback(async () => {
    try {
      const list = await api.history();
      if (alive.current && Array.isArray(list)) setRecent(list.filter((q): q is string => typeof q === "string"));
    } catch {
      // The chips stay as they were.
    }
  }, [alive]);

  const { outcome, run, more, loadingMore, reset } = useSearching(loadRecent);
  const list = useRef<HTMLUListElement>(null);

  // After a next page, focus goes to the first hit it added, so that a keyboard
  // or screen-reader user carries on reading where the list grew.
  const [focusHit, setFocusHit] = useState<string | null>(null);
  const onMore = async () => {
    const added = await more();
    if (added.length > 0) setFocusHit(hitKey(added[0]));
  };
  useEffect(() => {
    if (focusHit === null) return;
    list.current?.querySelector<HTMLElement>(`[data-hit="${focusHit}"]`)?.focus();
    setFocusHit(null);
  }, [focusHit, outcome]);

  const cancelTimer = useCallback(() => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  }, []);

  useEffect(() => {
    field.current?.focus();
    void loadRecent();
    return cancelTimer;
  }, [loadRecent, cancelTimer]);

  const onInput = (e: TargetedEvent<HTMLInputElement>) => {
    const value = e.currentTarget.value;
    setQuery(value);
    cancelTimer();
    timer.current = setTimeout(() => {
      timer.current = null;
      void run(value, false);
    }, TYPING_DELAY_MS);
  };

  const onSubmit = (e: TargetedEvent<HTMLFormElement>) => {
    e.preventDefault();
    cancelTimer();
    // The field's own value: a key pressed just before Enter may not have
    // been drawn into the state yet.
    void run(field.current?.value ?? query, true);
  };

  const onChip = (text: string) => {
    cancelTimer();
    setQuery(text);
    void run(text, true);
  };

  const onClear = () => {
    cancelTimer();
    setQuery("");
    reset();
    field.current?.focus();
  };

  const onConfirmClear = async () => {
    try {
      await api.clearHistory();
    } catch {
      return; // The sheet stays open.
    }
    if (!alive.current) return;
    setAsking(false);
    void loadRecent();
  };

  const hits = useMemo(() => (outcome ? orderHits(outcome.hits, order) : []), [outcome, order]);

  const tools = [
    {
      id: "clear",
      label: t.search.clear,
      icon: <Eraser size={20} aria-hidden="true" />,
      onClick: query !== "" || outcome ? onClear : undefined,
    },
    {
      id: "history",
      label: t.search.clearHistory,
      icon: <Trash2 size={20} aria-hidden="true" />,
      onClick: recent.length > 0 ? () => setAsking(true) : undefined,
    },
  ];

  return (
    <section class="mx-auto flex w-full max-w-[48rem] flex-col gap-4 pb-8" aria-labelledby="search-title">
      <header class="flex min-h-14 items-center justify-between gap-3 pt-4">
        <h1 id="search-title" class="truncate text-2xl font-semibold tracking-tight">
          {t.nav.search.label}
        </h1>
        <Toolbar label={t.nav.search.label} tools={tools} />
      </header>

      <form role="search" class="flex gap-2" onSubmit={onSubmit}>
        <label class="relative flex min-w-0 flex-1 items-center">
          <Search size={18} aria-hidden="true" class="pointer-events-none absolute start-3 text-muted" />
          <input
            ref={field}
            type="search"
            value={query}
            onInput={onInput}
            placeholder={t.search.placeholder}
            aria-label={t.search.placeholder}
            dir="auto"
            autoComplete="off"
            spellcheck={false}
            class="min-h-10 w-full min-w-0 rounded-lg border border-line-strong bg-surface px-10 text-ink placeholder:text-muted focus:border-action focus:outline-none [&::-webkit-search-cancel-button]:hidden"
          />
        </label>
        <Button type="submit" tone="primary">
          {t.search.submit}
        </Button>
      </form>

      {!outcome && recent.length > 0 && (
        <section aria-labelledby="search-recent" class="flex flex-col gap-2">
          <div class="flex items-center justify-between gap-2">
            <h2 id="search-recent" class="text-sm font-semibold text-muted">
              {t.search.history}
            </h2>
            <button type="button" class="rounded px-1 text-sm text-action hover:underline" onClick={() => setAsking(true)}>
              {t.search.clearHistory}
            </button>
          </div>
          <ul class="flex flex-wrap gap-2">
            {recent.map((text) => (
              <li key={text}>
                <button
                  type="button"
                  dir="auto"
                  onClick={() => onChip(text)}
                  class="rounded-full border border-line-strong bg-surface px-3 py-1 text-sm hover:bg-sunken"
                >
                  {text}
                </button>
              </li>
            ))}
          </ul>
        </section>
      )}

      <div aria-live="polite" class="flex flex-col gap-3">
        {outcome && (
          <>
            <p class="text-sm text-muted">{countLine(t, outcome.total, outcome.allWords)}</p>
            {outcome.truncated && <p class="text-sm">{t.search.truncated}</p>}
            {outcome.corrections.length > 0 && <p class="text-sm">{correctionLine(t, outcome.corrections)}</p>}
          </>
        )}
      </div>

      {outcome && outcome.hits.length >= 2 && (
        <div class="self-start">
          <Segmented
            label={t.search.order}
            value={order}
            onChange={setOrder}
            options={[
              { value: "mushaf", label: t.search.orders.mushaf },
              { value: "relevance", label: t.search.orders.relevance },
            ]}
          />
        </div>
      )}

      {outcome && hits.length > 0 && (
        <ul ref={list} class="flex flex-col gap-2" aria-label={t.nav.search.label}>
          {hits.map((hit) => (
            <li key={`${hit.surah}:${hit.ayah}`}>
              <HitButton
                hit={hit}
                name={surahName(surahs, hit.surah)}
                pageRef={t.search.pageRef(hit.page)}
                num={num}
                onOpen={() => onOpen("search", { surah: hit.surah, ayah: hit.ayah })}
              />
            </li>
          ))}
        </ul>
      )}

      {outcome && moreToLoad(outcome) > 0 && (
        <div class="self-center">
          {/* Not disabled while loading: the button keeps the focus if the page fails. */}
          <Button onClick={() => !loadingMore && void onMore()} aria-busy={loadingMore}>
            {t.search.showMore(moreToLoad(outcome))}
          </Button>
        </div>
      )}

      <Sheet open={asking} title={t.search.clearHistoryAsk} onClose={() => setAsking(false)}>
        <p class="mb-5">{t.search.clearHistoryHint}</p>
        <div class="flex justify-end gap-2">
          <Button onClick={() => setAsking(false)}>{t.common.cancel}</Button>
          <Button tone="danger" onClick={() => void onConfirmClear()}>
            {t.history.clear}
          </Button>
        </div>
      </Sheet>
    </section>
  );
}

interface HitButtonProps {
  hit: Hit;
  name: string;
  pageRef: string;
  num: (n: number) => string;
  onOpen: () => void;
}

function HitButton({ hit, name, pageRef, num, onOpen }: HitButtonProps) {
  const translation = stripTranslationNumber(hit.translation, hit.ayah);
  const shown = shownArabic(hit.surah, hit.ayah, hit.arabic);
  return (
    <button
      type="button"
      data-hit={hitKey(hit)}
      onClick={onOpen}
      class="flex w-full flex-col gap-2 rounded-xl border border-line bg-surface p-4 text-start hover:bg-sunken focus-visible:outline-2 focus-visible:outline-action"
    >
      <span class="text-sm font-medium text-action">
        {name} {num(hit.surah)}:{num(hit.ayah)} · {pageRef}
      </span>
      <ArabicLine text={shown} marks={shownMarks(hit.arabic, shown, hit.marks ?? [])} />
      {translation && (
        <span class="block text-[0.95rem] leading-relaxed">
          <Highlighted text={translation} />
        </span>
      )}
    </button>
  );
}
