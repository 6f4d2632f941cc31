// The history screen: the place last read, the bookmarks and the favourites,
// each list sortable, openable in the reader and removable.
import { ArrowUpDown, BookOpen, Bookmark, ChevronRight, Star, Trash2, X } from "lucide-preact";
import { useCallback, useEffect, useMemo, useState } from "preact/hooks";
import { api } from "../../api/api";
import type { BookmarkRow, StarredRow } from "../../api/types";
import { useFrame } from "../../frame/context";
import { useMounted } from "../../hooks/useMounted";
import { useLanguage } from "../../i18n/context";
import { juzOfPage, pageOf, type Ref } from "../../quran/positions";
import { Button } from "../../ui/Button";
import { IconButton } from "../../ui/IconButton";
import { Sheet } from "../../ui/Sheet";
import { Toolbar } from "../../ui/Toolbar";
import { ArabicLine } from "../search/ArabicLine";
import { shownArabic, stripTranslationNumber, surahName } from "../search/text";
import { removeAll, sortEntries, SORTS, type SortOrder } from "./sort";

type Tab = "bookmarks" | "favorites";
type SheetKind = "sort" | "clear" | null;

export function HistoryView() {
  const { t, num, date, locale } = useLanguage();
  const { surahs, bookmarks, refreshBookmarks, place, onOpen } = useFrame();
  const [tab, setTab] = useState<Tab>("bookmarks");
  const [order, setOrder] = useState<SortOrder>("newest");
  const [sheet, setSheet] = useState<SheetKind>(null);
  const [favorites, setFavorites] = useState<StarredRow[]>([]);
  const alive = useMounted();

  const loadFavorites = useCallback(async () => {
    try {
      const list = await api.starred();
      if (alive.current) setFavorites(Array.isArray(list) ? list : []);
    } catch {
      if (alive.current) setFavorites([]);
    }
  }, [alive]);

  // The favourites carry their translation, so a change of language reloads them.
  useEffect(() => {
    void loadFavorites();
  }, [loadFavorites, locale]);

  const sortedBookmarks = useMemo(() => sortEntries(bookmarks, order), [bookmarks, order]);
  const sortedFavorites = useMemo(() => sortEntries(favorites, order), [favorites, order]);
  const current = tab === "bookmarks" ? bookmarks : favorites;
  const open = (ayah: Ref) => onOpen("history", { surah: ayah.surah, ayah: ayah.ayah });
  const ref = (surah: number, ayah: number) => `${num(surah)}:${num(ayah)}`;

  const removeBookmark = async (row: BookmarkRow) => {
    try {
      await api.removeBookmark(row.id);
    } catch {
      return;
    }
    await refreshBookmarks();
  };

  const removeFavorite = async (row: StarredRow) => {
    try {
      await api.toggleStar(row.surah, row.ayah);
    } catch {
      return;
    }
    await loadFavorites();
  };

  // The sheet closes first; the entries then go one after the other, and the
  // list reloads only when all of them went.
  const clearAll = async () => {
    setSheet(null);
    if (tab === "bookmarks") {
      if (await removeAll(bookmarks, (row) => api.removeBookmark(row.id))) await refreshBookmarks();
    } else if (await removeAll(favorites, (row) => api.toggleStar(row.surah, row.ayah))) {
      await loadFavorites();
    }
  };

  const tools = [
    {
      id: "bookmarks",
      label: t.history.bookmarks,
      icon: <Bookmark size={20} aria-hidden="true" />,
      active: tab === "bookmarks",
      onClick: () => setTab("bookmarks"),
    },
    {
      id: "favorites",
      label: t.history.favorites,
      icon: <Star size={20} aria-hidden="true" />,
      active: tab === "favorites",
      // Stars change in the reader too (beside this view in two panes), so the
      // list is read again whenever the tab is chosen.
      onClick: () => {
        setTab("favorites");
        void loadFavorites();
      },
    },
    {
      id: "sort",
      label: t.history.sort,
      icon: <ArrowUpDown size={20} aria-hidden="true" />,
      active: sheet === "sort",
      onClick: () => setSheet("sort"),
    },
    {
      id: "clear",
      label: t.history.clear,
      icon: <Trash2 size={20} aria-hidden="true" />,
      onClick: current.length > 0 ? () => setSheet("clear") : undefined,
    },
  ];

  const lastPage = pageOf(place.surah, place.ayah);

  return (
    <section class="mx-auto flex w-full max-w-[48rem] flex-col gap-4 pb-8" aria-labelledby="history-title">
      <header class="flex min-h-14 items-center justify-between gap-3 pt-4">
        <div class="min-w-0">
          <h1 id="history-title" class="truncate text-2xl font-semibold tracking-tight">
            {t.history.title}
          </h1>
          <p class="truncate text-sm text-muted">{tab === "bookmarks" ? t.history.bookmarks : t.history.favorites}</p>
        </div>
        <Toolbar label={t.history.title} tools={tools} />
      </header>
      {/* The current list's size, read out when it changes (a removal, a clear-all, another tab). */}
      <p class="sr-only" role="status" aria-live="polite">
        {`${tab === "bookmarks" ? t.history.bookmarks : t.history.favorites}: ${num(current.length)}`}
      </p>

      {tab === "bookmarks" ? (
        <>
          <button
            type="button"
            onClick={() => open(place)}
            class="flex w-full items-center gap-3 rounded-xl bg-action p-4 text-start text-on-action hover:brightness-110"
          >
            <BookOpen size={24} aria-hidden="true" class="shrink-0" />
            <span class="flex min-w-0 flex-1 flex-col">
              <span class="text-xs opacity-90">{t.history.lastRead}</span>
              <span class="font-semibold">
                {surahName(surahs, place.surah)} {ref(place.surah, place.ayah)}
              </span>
              <span class="text-xs opacity-90">
                {t.reader.juz} {num(juzOfPage(lastPage))} · {t.search.pageRef(lastPage)} · {t.history.resume}
              </span>
            </span>
            <ChevronRight size={20} aria-hidden="true" class="shrink-0 rtl:-scale-x-100" />
          </button>

          <h2 class="text-sm font-semibold text-muted">{t.history.bookmarks}</h2>
          <div>
            {bookmarks.length === 0 && <p class="text-muted">{t.bookmarks.empty}</p>}
            {bookmarks.length > 0 && (
              <ul class="flex flex-col gap-2" aria-label={t.history.bookmarks}>
                {sortedBookmarks.map((row) => (
                  <li key={row.id} class="flex items-center gap-2 rounded-xl border border-line bg-surface pe-2">
                    <button
                      type="button"
                      onClick={() => open(row)}
                      class="flex min-w-0 flex-1 flex-col rounded-xl p-3 text-start hover:bg-sunken"
                    >
                      <span class="font-semibold">
                        {surahName(surahs, row.surah)} {ref(row.surah, row.ayah)} · {t.search.pageRef(row.page)}
                      </span>
                      <span class="text-sm text-muted">{date(row.created_at)}</span>
                    </button>
                    <IconButton label={t.bookmarks.remove} onClick={() => void removeBookmark(row)}>
                      <X size={18} aria-hidden="true" />
                    </IconButton>
                  </li>
                ))}
              </ul>
            )}
          </div>
        </>
      ) : (
        <div>
          {favorites.length === 0 && <p class="text-muted">{t.starred.empty}</p>}
          {favorites.length > 0 && (
            <ul class="flex flex-col gap-2" aria-label={t.history.favorites}>
              {sortedFavorites.map((row) => {
                const translation = stripTranslationNumber(row.translation ?? "", row.ayah);
                return (
                  // The remove button sits in the card's top corner, beside the
                  // reference line, so the texts have the card's whole width.
                  <li key={`${row.surah}:${row.ayah}`} class="relative rounded-xl border border-line bg-surface">
                    <button
                      type="button"
                      onClick={() => open(row)}
                      class="flex w-full flex-col gap-2 rounded-xl p-4 text-start hover:bg-sunken"
                    >
                      <span class="flex min-h-8 items-center pe-10 text-sm font-medium text-action">
                        {surahName(surahs, row.surah)} {ref(row.surah, row.ayah)}
                      </span>
                      <ArabicLine text={shownArabic(row.surah, row.ayah, row.arabic ?? "")} />
                      {translation && <span class="block text-[0.95rem] leading-relaxed">{translation}</span>}
                    </button>
                    <span class="absolute end-2 top-2">
                      <IconButton label={t.starred.remove} onClick={() => void removeFavorite(row)}>
                        <Trash2 size={18} aria-hidden="true" />
                      </IconButton>
                    </span>
                  </li>
                );
              })}
            </ul>
          )}
        </div>
      )}

      <Sheet open={sheet === "sort"} title={t.history.sort} onClose={() => setSheet(null)}>
        <div role="radiogroup" aria-label={t.history.sort} class="flex flex-col gap-1">
          {SORTS.map((s) => (
            <label
              key={s}
              class={`flex min-h-10 cursor-pointer items-center gap-3 rounded-lg px-3 ${
                order === s ? "bg-action-soft text-action" : "hover:bg-sunken"
              }`}
            >
              <input
                type="radio"
                name="history-sort"
                value={s}
                checked={order === s}
                onChange={() => {
                  setOrder(s);
                  setSheet(null);
                }}
                onClick={() => {
                  // Choosing the order already checked closes the sheet too.
                  if (order === s) setSheet(null);
                }}
                class="accent-[var(--action)]"
              />
              {t.history.sorts[s]}
            </label>
          ))}
        </div>
      </Sheet>

      <Sheet
        open={sheet === "clear"}
        title={tab === "bookmarks" ? t.history.clearBookmarks : t.history.clearFavorites}
        onClose={() => setSheet(null)}
      >
        <p class="mb-5">{t.history.clearHint(current.length)}</p>
        <div class="flex justify-end gap-2">
          <Button onClick={() => setSheet(null)}>{t.common.cancel}</Button>
          <Button tone="danger" onClick={() => void clearAll()}>
            {t.history.clear}
          </Button>
        </div>
      </Sheet>
    </section>
  );
}
