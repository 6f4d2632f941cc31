import { act, cleanup, fireEvent, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { setTransport, webkitTransport } from "../../../src/api/transport";
import type { BookmarkRow } from "../../../src/api/types";
import { HistoryView } from "../../../src/views/history/HistoryView";
import { deferred } from "../../helpers/fakeTransport";
import { frameState, mountView, shippedText } from "../search/harness";

afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
});

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

const bookmarks: BookmarkRow[] = [
  { id: 7, surah: 18, ayah: 10, page: 294, created_at: "2026-03-01T10:00:00+07:00" },
  { id: 8, surah: 2, ayah: 255, page: 42, created_at: "2026-01-01T10:00:00+07:00" },
  { id: 9, surah: 2, ayah: 3, page: 2, created_at: "2026-02-01T10:00:00+07:00" },
];

const favorites = [
  {
    surah: 2,
    ayah: 1,
    arabic: shippedText(2, 1),
    translation: "1. Alif, Lam, Meem.",
    created_at: "2026-01-02T00:00:00+07:00",
  },
  { surah: 1, ayah: 2, arabic: "ٱلْحَمْدُ", translation: "2. Praise", created_at: "2026-01-03T00:00:00+07:00" },
];

const toolbar = () => screen.getByRole("toolbar", { name: "History" });
const tool = (name: string) => within(toolbar()).getByRole("button", { name }) as HTMLButtonElement;
const rowLabels = (list: string) =>
  within(screen.getByRole("list", { name: list }))
    .getAllByRole("listitem")
    .map((li) => li.querySelector("button span")?.textContent);

describe("bookmarks tab", () => {
  it("with no bookmarks: the clear tool is off, the last-read card shows juz and page, the empty text shows", async () => {
    const { frame } = mountView(<HistoryView />, { starred: () => ({ ok: [] }) }, frameState({ screen: "history" }));
    await settle();
    expect(tool("Delete").disabled).toBe(true);
    const card = screen.getByRole("button", { name: /Last read/ });
    expect(card.textContent).toContain("Surah-2 2:255");
    expect(card.textContent).toContain("Juz 3 · p. 42 · Continue");
    expect(screen.getByText(/No bookmarks yet/)).toBeTruthy();
    fireEvent.click(card);
    expect(frame.onOpen).toHaveBeenCalledWith("history", { surah: 2, ayah: 255 });
  });

  it("sorts newest first, then by the sort sheet", async () => {
    mountView(<HistoryView />, { starred: () => ({ ok: [] }) }, frameState({ bookmarks }));
    await settle();
    expect(rowLabels("Bookmark")).toEqual(["Surah-18 18:10 · p. 294", "Surah-2 2:3 · p. 2", "Surah-2 2:255 · p. 42"]);

    fireEvent.click(tool("Sort"));
    expect(tool("Sort").getAttribute("aria-pressed")).toBe("true");
    const sheet = screen.getByRole("dialog");
    expect((within(sheet).getByRole("radio", { name: "Newest" }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(within(sheet).getByRole("radio", { name: "Mushaf order" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(rowLabels("Bookmark")).toEqual(["Surah-2 2:3 · p. 2", "Surah-2 2:255 · p. 42", "Surah-18 18:10 · p. 294"]);

    fireEvent.click(tool("Sort"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("radio", { name: "Oldest" }));
    expect(rowLabels("Bookmark")[0]).toBe("Surah-2 2:255 · p. 42");
  });

  it("removes one bookmark, then has the frame reload the list; opens a row", async () => {
    const { core, frame } = mountView(<HistoryView />, { starred: () => ({ ok: [] }), remove_bookmark: () => ({ ok: null }) }, frameState({ bookmarks }));
    await settle();
    const list = screen.getByRole("list", { name: "Bookmark" });
    const row = within(list).getByRole("button", { name: /Surah-2 2:255/ }).closest("li")!;
    fireEvent.click(within(row).getByRole("button", { name: "Remove bookmark" }));
    await settle();
    expect(core.calls.filter((c) => c.cmd === "remove_bookmark").map((c) => c.args)).toEqual([{ id: 8 }]);
    expect(frame.refreshBookmarks).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole("button", { name: /Surah-18 18:10/ }));
    expect(frame.onOpen).toHaveBeenCalledWith("history", { surah: 18, ayah: 10 });
  });

  it("clears all bookmarks one after the other through the confirm sheet", async () => {
    const pending = new Map<number, ReturnType<typeof deferred>>();
    const { core, frame } = mountView(
      <HistoryView />,
      {
        starred: () => ({ ok: [] }),
        remove_bookmark: (args) => {
          const d = deferred();
          pending.set(Number(args.id), d);
          return d.promise;
        },
      },
      frameState({ bookmarks }),
    );
    await settle();
    fireEvent.click(tool("Delete"));
    const sheet = screen.getByRole("dialog");
    expect(within(sheet).getByText("Delete all bookmarks?")).toBeTruthy();
    expect(within(sheet).getByText(/^3 items will be deleted/)).toBeTruthy();
    fireEvent.click(within(sheet).getByRole("button", { name: "Delete" }));
    await settle();
    expect(screen.queryByRole("dialog")).toBeNull();

    const removed = () => core.calls.filter((c) => c.cmd === "remove_bookmark").map((c) => c.args.id);
    expect(removed()).toEqual([7]);
    pending.get(7)!.resolve({ ok: null });
    await settle();
    expect(removed()).toEqual([7, 8]);
    pending.get(8)!.resolve({ ok: null });
    await settle();
    pending.get(9)!.resolve({ ok: null });
    await settle();
    expect(removed()).toEqual([7, 8, 9]);
    expect(frame.refreshBookmarks).toHaveBeenCalledTimes(1);
    expect(core.calls.some((c) => c.cmd === "set_last_read" || c.cmd === "toggle_star")).toBe(false);
  });

  it("a failing removal stops the clear-all there and reloads nothing", async () => {
    const { core, frame } = mountView(
      <HistoryView />,
      {
        starred: () => ({ ok: [] }),
        remove_bookmark: (args) => (args.id === 8 ? { err: { code: "database", detail: "locked" } } : { ok: null }),
      },
      frameState({ bookmarks }),
    );
    await settle();
    fireEvent.click(tool("Delete"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    await settle();
    expect(core.calls.filter((c) => c.cmd === "remove_bookmark").map((c) => c.args.id)).toEqual([7, 8]);
    expect(frame.refreshBookmarks).not.toHaveBeenCalled();
  });

  it("cancel closes the confirm sheet without removing anything", async () => {
    const { core } = mountView(<HistoryView />, { starred: () => ({ ok: [] }) }, frameState({ bookmarks }));
    await settle();
    fireEvent.click(tool("Delete"));
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(core.calls.some((c) => c.cmd === "remove_bookmark")).toBe(false);
  });
});

describe("favourites tab", () => {
  function mountFavorites() {
    let list = [...favorites];
    const view = mountView(
      <HistoryView />,
      {
        starred: () => ({ ok: list }),
        toggle_star: (args) => {
          list = list.filter((f) => !(f.surah === args.surah && f.ayah === args.ayah));
          return { ok: false };
        },
      },
      frameState({ bookmarks }),
    );
    return view;
  }

  it("shows the Arabic without the basmalah and the translation without its number", async () => {
    mountFavorites();
    await settle();
    fireEvent.click(tool("Favourites"));
    expect(tool("Favourites").getAttribute("aria-pressed")).toBe("true");
    const row = screen.getByRole("button", { name: /Surah-2 2:1/ });
    expect(row.querySelector('[lang="ar"]')?.textContent).toBe("الٓمٓ");
    expect(row.textContent).toContain("Alif, Lam, Meem.");
    expect(row.textContent).not.toContain("1. Alif");
    // Newest first.
    expect(rowLabels("Favourites")).toEqual(["Surah-1 1:2", "Surah-2 2:1"]);
  });

  it("removes one favourite and reloads them", async () => {
    const { core } = mountFavorites();
    await settle();
    fireEvent.click(tool("Favourites"));
    const row = screen.getByRole("button", { name: /Surah-1 1:2/ }).closest("li")!;
    fireEvent.click(within(row).getByRole("button", { name: "Remove from favourites" }));
    await settle();
    expect(core.calls.filter((c) => c.cmd === "toggle_star").map((c) => c.args)).toEqual([{ surah: 1, ayah: 2 }]);
    expect(rowLabels("Favourites")).toEqual(["Surah-2 2:1"]);
  });

  it("clearing favourites empties the list and leaves the bookmarks and the last-read card", async () => {
    const { core, frame } = mountFavorites();
    await settle();
    fireEvent.click(tool("Favourites"));
    fireEvent.click(tool("Delete"));
    const sheet = screen.getByRole("dialog");
    expect(within(sheet).getByText("Delete all favourites?")).toBeTruthy();
    fireEvent.click(within(sheet).getByRole("button", { name: "Delete" }));
    await settle();
    await settle();
    expect(core.calls.filter((c) => c.cmd === "toggle_star")).toHaveLength(2);
    expect(screen.getByText(/No favourites yet/)).toBeTruthy();
    expect(tool("Delete").disabled).toBe(true);
    expect(core.calls.some((c) => c.cmd === "remove_bookmark" || c.cmd === "set_last_read")).toBe(false);
    expect(frame.refreshBookmarks).not.toHaveBeenCalled();

    fireEvent.click(tool("Bookmark"));
    expect(screen.getByRole("button", { name: /Last read/ })).toBeTruthy();
    expect(rowLabels("Bookmark")).toHaveLength(3);
  });

  it("reads the favourites again when their tab is chosen, and tells the list's size politely", async () => {
    // Starred in the reader beside after the view appeared.
    let list: typeof favorites = [];
    mountView(<HistoryView />, { starred: () => ({ ok: list }) }, frameState({ bookmarks }));
    await settle();
    const status = screen.getByRole("status");
    expect(status.getAttribute("aria-live")).toBe("polite");
    expect(status.textContent).toBe("Bookmark: 3");
    list = [favorites[1]];
    fireEvent.click(tool("Favourites"));
    await settle();
    expect(rowLabels("Favourites")).toEqual(["Surah-1 1:2"]);
    expect(status.textContent).toBe("Favourites: 1");
  });

  it("a failing starred list leaves the favourites empty", async () => {
    mountView(<HistoryView />, { starred: () => ({ err: { code: "database", detail: "x" } }) });
    await settle();
    fireEvent.click(tool("Favourites"));
    expect(screen.getByText(/No favourites yet/)).toBeTruthy();
  });
});
