import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { AyahRow } from "../../../src/api/types";
import { AyahCard } from "../../../src/views/read/AyahCard";
import { Providers } from "./render";

afterEach(cleanup);

const BASMALAH =
  "\u0628\u0650\u0633\u0652\u0645\u0650 \u0671\u0644\u0644\u0651\u064e\u0647\u0650 " +
  "\u0671\u0644\u0631\u0651\u064e\u062d\u0652\u0645\u064e\u0640\u0670\u0646\u0650 " +
  "\u0671\u0644\u0631\u0651\u064e\u062d\u0650\u064a\u0645\u0650 ";

function row(over: Partial<AyahRow> = {}): AyahRow {
  return {
    surah: 2,
    ayah: 12,
    arabic: "أَلَآ إِنَّهُمْ",
    page: 3,
    juz: 1,
    tajweed: [],
    translation: "12. Surely they are the mischief-makers",
    footnotes: "",
    starred: false,
    ...over,
  };
}

function card(ayah: AyahRow, prefs = {}, extra: Partial<Parameters<typeof AyahCard>[0]> = {}) {
  const handlers = { onStar: vi.fn(), onBookmark: vi.fn(), onPlay: vi.fn() };
  render(
    <Providers prefs={prefs}>
      <ol>
        <AyahCard ayah={ayah} bookmarked={false} playing={false} marked={false} {...handlers} {...extra} />
      </ol>
    </Providers>,
  );
  return handlers;
}

describe("AyahCard", () => {
  it("shows the number, the Arabic text with its end mark, and the translation without its number", () => {
    card(row());
    const item = document.getElementById("ayat-12")!;
    expect(item.textContent).toContain("12");
    const ar = item.querySelector("p.ar")!;
    expect(ar.getAttribute("lang")).toBe("ar");
    expect(ar.textContent).toBe("أَلَآ إِنَّهُمْ\u00a0\u06dd\u0661\u0662");
    expect(ar.querySelector("[aria-hidden='true']")?.textContent).toBe("\u00a0\u06dd\u0661\u0662");
    expect(screen.getByText("Surely they are the mischief-makers")).toBeTruthy();
  });

  it("hides the translation when the preference is off", () => {
    card(row(), { translation: false });
    expect(screen.queryByText(/mischief-makers/)).toBeNull();
  });

  it("opens the footnotes disclosure with their line breaks kept", () => {
    card(row({ footnotes: "[1] first note\n[2] second note\ncontinued" }));
    const details = document.querySelector("details")!;
    expect(details.open).toBe(false);
    fireEvent.click(screen.getByText("Footnotes"));
    details.open = true;
    const items = [...details.querySelectorAll("li")];
    expect(items.map((li) => li.querySelector(".note-mark")?.getAttribute("aria-label"))).toEqual(["footnote 1", "footnote 2"]);
    expect(items[1].querySelector("span")!.textContent).toBe("second note\ncontinued");
    expect(items[1].querySelector("span")!.className).toContain("whitespace-pre-line");
  });

  it("draws footnote markers as note marks and keeps the translator's brackets as text", () => {
    card(row({ translation: "12. [All] praise is [due] to Allah, Lord[1] of the worlds", footnotes: "[1] a note" }));
    const p = screen.getByText(/praise is/);
    expect(p.childNodes[0].textContent).toBe("[All] praise is [due] to Allah, Lord");
    const mark = p.querySelector(".note-mark")!;
    expect(mark.tagName).toBe("SUP");
    expect(mark.textContent).toBe("1");
    expect(mark.getAttribute("aria-label")).toBe("footnote 1");
    expect(p.textContent).toBe("[All] praise is [due] to Allah, Lord1 of the worlds");
  });

  it("has no footnotes disclosure for an empty note", () => {
    card(row({ footnotes: "" }));
    expect(document.querySelector("details")).toBeNull();
  });

  it("calls star, bookmark and play, and shows their states", () => {
    const h = card(row({ starred: true }), {}, { bookmarked: true });
    const star = screen.getByRole("button", { name: "Remove from favourites" });
    expect(star.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(star);
    const bookmark = screen.getByRole("button", { name: "Remove bookmark" });
    expect(bookmark.getAttribute("aria-pressed")).toBe("true");
    fireEvent.click(bookmark);
    fireEvent.click(screen.getByRole("button", { name: "Play the recitation from this ayah" }));
    expect(h.onStar).toHaveBeenCalledTimes(1);
    expect(h.onBookmark).toHaveBeenCalledTimes(1);
    expect(h.onPlay).toHaveBeenCalledTimes(1);
  });

  it("strips the basmalah of ayah 1 and keeps the tajweed colours on the right letters", () => {
    const l = Array.from(BASMALAH).length;
    const rest = "\u0627\u0644\u0653\u0645\u0653";
    card(
      row({
        ayah: 1,
        arabic: BASMALAH + rest,
        translation: null,
        tajweed: [
          { rule: "hamzat_wasl", start: 7, end: 8 },
          { rule: "madd_6", start: l + 3, end: l + 5 },
        ],
      }),
      { tajweed: true },
    );
    const ar = document.querySelector("p.ar")!;
    expect(ar.textContent?.replaceAll("\u200d", "").startsWith(rest)).toBe(true);
    const coloured = ar.querySelectorAll("[data-rule]");
    expect(coloured).toHaveLength(1);
    expect(coloured[0].getAttribute("data-tajweed-group")).toBe("madd-long");
    expect(coloured[0].textContent?.replaceAll("\u200d", "")).toBe("\u0645\u0653");
    expect(coloured[0].getAttribute("title")).toBeTruthy();
  });

  it("draws no colours while tajweed is off", () => {
    card(row({ tajweed: [{ rule: "ghunnah", start: 0, end: 2 }] }), { tajweed: false });
    expect(document.querySelector("[data-rule]")).toBeNull();
  });
});
