import { act, cleanup, fireEvent, screen, within } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { setTransport, webkitTransport } from "../../../src/api/transport";
import { SearchView } from "../../../src/views/search/SearchView";
import { deferred } from "../../helpers/fakeTransport";
import { mountView, shippedText } from "./harness";

/** Lets the fake clock run `ms` and the answers that fall due settle. */
const tick = (ms: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
const settle = () => tick(0);

const hit = (surah: number, ayah: number, translation = `${ayah}. text of ${surah}:${ayah}`) => ({
  surah,
  ayah,
  page: surah === 18 ? 294 : 2,
  arabic: "بِسْمِ",
  translation,
});

const result = (hits: unknown[], all_words = true, corrections: unknown[] = []) => ({ ok: { hits, all_words, corrections } });

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  setTransport(webkitTransport);
});

function searches(core: ReturnType<typeof mountView>["core"]) {
  return core.calls.filter((c) => c.cmd === "search").map((c) => c.args);
}

function type(value: string) {
  fireEvent.input(screen.getByRole("searchbox"), { target: { value } });
}

describe("when searches run", () => {
  it("sends one live search 200 ms after the last key, never remembered; Enter remembers", async () => {
    let history = ["mercy"];
    const { core } = mountView(<SearchView />, {
      history: () => ({ ok: history }),
      search: (args) => {
        if (args.remember) history = [String(args.query), ...history];
        return result([hit(2, 5)]);
      },
    });
    await settle();
    expect(screen.getByRole("searchbox")).toBe(document.activeElement);

    type("p");
    await tick(100);
    type("pa");
    await tick(100);
    type("pat");
    await tick(199);
    expect(searches(core)).toEqual([]);
    await tick(1);
    expect(searches(core)).toEqual([{ query: "pat", remember: false }]);
    expect(core.calls.filter((c) => c.cmd === "history")).toHaveLength(1);

    fireEvent.submit(screen.getByRole("search"));
    await settle();
    expect(searches(core)).toEqual([
      { query: "pat", remember: false },
      { query: "pat", remember: true },
    ]);
    // Remembering reloads the recent searches.
    expect(core.calls.filter((c) => c.cmd === "history")).toHaveLength(2);
  });

  it("submitting cancels the pending live search", async () => {
    const { core } = mountView(<SearchView />, { history: () => ({ ok: [] }), search: () => result([]) });
    await settle();
    type("light ");
    fireEvent.submit(screen.getByRole("search"));
    await tick(500);
    expect(searches(core)).toEqual([{ query: "light ", remember: true }]);
  });

  it("a query of spaces shows the recent searches, and a chip runs a remembered search", async () => {
    const { core } = mountView(<SearchView />, {
      history: () => ({ ok: ["mercy", "light"] }),
      search: () => result([hit(2, 5)]),
    });
    await settle();
    type("   ");
    await tick(250);
    expect(searches(core)).toEqual([]);
    expect(screen.queryByText("No results.")).toBeNull();
    const chips = within(screen.getByRole("list")).getAllByRole("button");
    expect(chips.map((c) => c.textContent)).toEqual(["mercy", "light"]);

    fireEvent.click(chips[1]);
    await settle();
    expect(searches(core)).toEqual([{ query: "light", remember: true }]);
    expect((screen.getByRole("searchbox") as HTMLInputElement).value).toBe("light");
    expect(screen.getByText("1 result")).toBeTruthy();
  });
});

describe("answers out of order", () => {
  it("ignores an older live search that answers after a newer one", async () => {
    const slow = deferred<unknown>();
    const { core } = mountView(<SearchView />, {
      history: () => ({ ok: [] }),
      search: (args) => (args.query === "me" ? slow.promise : result([hit(18, 10, "the <mark>mercy</mark>")])),
    });
    await settle();
    type("me");
    await tick(200);
    type("mercy");
    await tick(200);
    expect(screen.getByText("1 result")).toBeTruthy();

    slow.resolve(result([hit(2, 1), hit(2, 2), hit(2, 3)]));
    await settle();
    expect(searches(core).map((a) => a.query)).toEqual(["me", "mercy"]);
    expect(screen.getByText("1 result")).toBeTruthy();
    expect(screen.queryByText("3 results")).toBeNull();
    expect(document.querySelector("mark")?.textContent).toBe("mercy");
  });

  it("ignores an answer that arrives after the field was cleared", async () => {
    const slow = deferred<unknown>();
    mountView(<SearchView />, { history: () => ({ ok: ["old"] }), search: () => slow.promise });
    await settle();
    type("x");
    await tick(200);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    slow.resolve(result([hit(2, 1)]));
    await settle();
    expect(screen.queryByText("1 result")).toBeNull();
    expect(screen.getByRole("button", { name: "old" })).toBeTruthy();
  });

  it("a failing search leaves the previous results", async () => {
    let fail = false;
    mountView(<SearchView />, {
      history: () => ({ ok: [] }),
      search: () => (fail ? { err: { code: "database", detail: "x" } } : result([hit(2, 1), hit(2, 2)], false)),
    });
    await settle();
    type("a");
    await tick(200);
    fail = true;
    type("ab");
    await tick(200);
    expect(screen.getByText(/^2 results · no ayah contains/)).toBeTruthy();
  });
});

describe("results", () => {
  async function show(hits: unknown[], all_words = true, corrections: unknown[] = []) {
    const view = mountView(<SearchView />, { history: () => ({ ok: [] }), search: () => result(hits, all_words, corrections) });
    await settle();
    type("q");
    await tick(200);
    return view;
  }

  const hitLabels = () =>
    screen
      .getAllByRole("button")
      .map((b) => b.querySelector(".text-action")?.textContent)
      .filter(Boolean);

  it("a single hit shows no order control; two switch between mushaf order and the core's", async () => {
    await show([hit(18, 10)]);
    expect(screen.queryByRole("radiogroup")).toBeNull();
    cleanup();

    await show([hit(18, 10), hit(2, 255), hit(2, 3)]);
    expect(hitLabels()).toEqual(["Surah-2 2:3 · p. 2", "Surah-2 2:255 · p. 2", "Surah-18 18:10 · p. 294"]);
    fireEvent.click(screen.getByRole("radio", { name: "Best match" }));
    expect(hitLabels()).toEqual(["Surah-18 18:10 · p. 294", "Surah-2 2:255 · p. 2", "Surah-2 2:3 · p. 2"]);
    fireEvent.click(screen.getByRole("radio", { name: "Mushaf order" }));
    expect(hitLabels()[0]).toBe("Surah-2 2:3 · p. 2");
  });

  it("shows the corrections, the Arabic right to left without the basmalah, the translation without its number", async () => {
    await show(
      [
        {
          surah: 18,
          ayah: 1,
          page: 293,
          arabic: shippedText(18, 1),
          translation: "1. All <mark>praise</mark> <b>is</b> due",
        },
        { surah: 77, ayah: 4, page: 580, arabic: "فَٱلْفَٰرِقَٰتِ", translation: "4 and <mark>separate" },
      ],
      true,
      [{ from: "prase", to: "praise" }],
    );
    expect(screen.getByText("Spelling adjusted: prase → praise")).toBeTruthy();
    const arabic = document.querySelector('[lang="ar"]') as HTMLElement;
    expect(arabic.getAttribute("dir")).toBe("rtl");
    // The ayah ends with a stand-alone mark, kept with its word by a no-break space.
    expect(arabic.textContent).toBe(shippedText(18, 1).split(" ").slice(4).join(" ").replace(/ (?=\p{M})/gu, "\u00a0"));
    const first = screen.getByRole("button", { name: /Surah-18 18:1/ });
    expect(first.textContent).toContain("All praise <b>is</b> due");
    expect(first.querySelector("b")).toBeNull();
    // An unknown surah shows its number.
    expect(screen.getByRole("button", { name: /^77 77:4 · p\. 580/ })).toBeTruthy();
  });

  it("opening a hit hands it to the frame as a search result", async () => {
    const { frame } = await show([hit(2, 255)]);
    fireEvent.click(screen.getByRole("button", { name: /Surah-2 2:255/ }));
    expect(frame.onOpen).toHaveBeenCalledWith("search", { surah: 2, ayah: 255 });
  });

  it("the clear tool empties the field and the results", async () => {
    await show([hit(2, 255)]);
    fireEvent.click(screen.getByRole("button", { name: "Clear" }));
    expect((screen.getByRole("searchbox") as HTMLInputElement).value).toBe("");
    expect(screen.queryByText("1 result")).toBeNull();
    expect((screen.getByRole("button", { name: "Clear" }) as HTMLButtonElement).disabled).toBe(true);
  });
});

describe("every hit reachable", () => {
  const many = (from: number, count: number) => Array.from({ length: count }, (_, i) => hit(2, from + i));

  it("counts every match and loads the next hundred on request, focusing the first new hit", async () => {
    const { core } = mountView(<SearchView />, {
      history: () => ({ ok: [] }),
      search: (args) => {
        const offset = Number(args.offset ?? 0);
        return { ok: { hits: many(offset + 1, Math.min(100, 130 - offset)), all_words: true, corrections: [], total: 130 } };
      },
    });
    await settle();
    type("mercy");
    await tick(200);
    expect(screen.getByText("130 results")).toBeTruthy();
    expect(document.querySelectorAll("[data-hit]")).toHaveLength(100);

    fireEvent.click(screen.getByRole("button", { name: "Show 30 more" }));
    await settle();
    await settle(); // the answer, then the focus after the list has grown
    expect(searches(core).at(-1)).toEqual({ query: "mercy", remember: false, offset: 100 });
    expect(document.querySelectorAll("[data-hit]")).toHaveLength(130);
    expect(document.activeElement?.getAttribute("data-hit")).toBe("2:101");
    expect(screen.queryByRole("button", { name: /more/ })).toBeNull();
  });

  it("a page that fails leaves the hits and the button; a new query drops a page still on its way", async () => {
    const late = deferred<unknown>();
    let failing = true;
    mountView(<SearchView />, {
      history: () => ({ ok: [] }),
      search: (args) => {
        if (args.offset) return failing ? { err: { code: "database", detail: "x" } } : late.promise;
        return { ok: { hits: many(1, 100), all_words: true, corrections: [], total: 200 } };
      },
    });
    await settle();
    type("mercy");
    await tick(200);
    fireEvent.click(screen.getByRole("button", { name: "Show 100 more" }));
    await settle();
    expect(document.querySelectorAll("[data-hit]")).toHaveLength(100);
    expect(screen.getByRole("button", { name: "Show 100 more" })).toBeTruthy();

    failing = false;
    fireEvent.click(screen.getByRole("button", { name: "Show 100 more" }));
    type("mercy2");
    await tick(200);
    late.resolve({ ok: { hits: many(101, 100), all_words: true, corrections: [], total: 200 } });
    await settle();
    expect(document.querySelectorAll("[data-hit]")).toHaveLength(100);
  });

  it("says when only the first 120 characters were searched", async () => {
    mountView(<SearchView />, {
      history: () => ({ ok: [] }),
      search: () => ({ ok: { hits: [hit(2, 5)], all_words: true, corrections: [], total: 1, truncated: true } }),
    });
    await settle();
    type("x".repeat(130));
    await tick(200);
    expect(screen.getByText("Only the first 120 characters of the query were searched.")).toBeTruthy();
  });

  it("marks the matched Arabic words", async () => {
    const text = shippedText(2, 43);
    // ٱلزَّكَوٰةَ, the fourth word.
    const word = text.split(" ")[3];
    const start = text.indexOf(word);
    mountView(<SearchView />, {
      history: () => ({ ok: [] }),
      search: () => ({
        ok: {
          hits: [{ surah: 2, ayah: 43, page: 7, arabic: text, translation: "", arabic_marks: [[start, start + word.length]] }],
          all_words: true,
          corrections: [],
          total: 1,
        },
      }),
    });
    await settle();
    type("الزكاة");
    await tick(200);
    const marks = [...document.querySelectorAll('[lang="ar"] mark')].map((m) => m.textContent);
    expect(marks).toEqual([word]);
  });
});

describe("clearing the search history", () => {
  it("clears only on confirmation, then reloads the chips", async () => {
    let history = ["mercy", "light"];
    const { core } = mountView(<SearchView />, {
      history: () => ({ ok: history }),
      clear_history: () => {
        history = [];
        return { ok: null };
      },
    });
    await settle();
    const clearTool = () => screen.getByRole("toolbar").querySelector('[aria-label="Clear history"]') as HTMLButtonElement;
    expect(clearTool().disabled).toBe(false);

    fireEvent.click(clearTool());
    const dialog = screen.getByRole("dialog");
    expect(within(dialog).getByText("Clear the search history?")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "Cancel" }));
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(core.calls.some((c) => c.cmd === "clear_history")).toBe(false);

    // The text button under the heading opens the same sheet.
    const textButton = screen.getAllByRole("button", { name: "Clear history" }).find((b) => b !== clearTool())!;
    fireEvent.click(textButton);
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    expect(core.calls.filter((c) => c.cmd === "clear_history")).toHaveLength(1);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.queryByRole("button", { name: "mercy" })).toBeNull();
    expect(clearTool().disabled).toBe(true);
  });

  it("a failing clear leaves the sheet open", async () => {
    mountView(<SearchView />, {
      history: () => ({ ok: ["mercy"] }),
      clear_history: () => ({ err: { code: "database", detail: "locked" } }),
    });
    await settle();
    fireEvent.click(screen.getByRole("toolbar").querySelector('[aria-label="Clear history"]')!);
    fireEvent.click(within(screen.getByRole("dialog")).getByRole("button", { name: "Delete" }));
    await settle();
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByRole("button", { name: "mercy" })).toBeTruthy();
  });
});
