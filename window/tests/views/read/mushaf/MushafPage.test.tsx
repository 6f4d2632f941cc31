import { cleanup, render, waitFor } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { setTransport, webkitTransport } from "../../../../src/api/transport";
import { basmalahText, MushafPage } from "../../../../src/views/read/mushaf/MushafPage";
import { fakeTransport } from "../../../helpers/fakeTransport";
import { Providers } from "../render";

// A small page: ayah 9 runs over three lines, then a header and a basmalah,
// then ayah 10 again (which must not join up across the header).
const LINES = [
  { t: "a", c: false, w: "a b c", a: [8, 9, 9] },
  { t: "a", c: false, w: "d e", a: [9, 9] },
  { t: "a", c: false, w: "f g h", a: [9, 10, 10] },
  { t: "s", c: true, w: "H", s: 95 },
  { t: "b", c: true, w: "", s: 95 },
  { t: "a", c: false, w: "i j", a: [10, 11] },
];

let answers: Record<number, unknown>;

beforeEach(() => {
  answers = {};
  setTransport(
    fakeTransport({
      mushaf_page: (args) => {
        const page = Number(args.page);
        return page in answers ? answers[page] : { ok: null };
      },
    }),
  );
});

afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
});

function draw(page: number, over: { tajweed?: boolean; bold?: boolean; active?: number | null; width?: number } = {}) {
  return render(
    <Providers>
      <MushafPage page={page} width={over.width ?? 344} tajweed={over.tajweed ?? true} bold={over.bold ?? false} activeAyah={over.active ?? null} />
    </Providers>,
  );
}

describe("MushafPage", () => {
  it("draws one continuous band over an ayah of three lines, broken by a header", async () => {
    answers[100] = { ok: LINES };
    const { container } = draw(100, { active: 9, bold: true });
    expect(container.querySelector(".qb-ink")).toBeNull();
    await waitFor(() => expect(container.querySelectorAll(".qb-band").length).toBe(3));
    const lines = [...container.querySelectorAll(".qb-page > .qb-lines > .qb-line")];
    const band = (i: number) => lines[i].querySelector(".qb-band");
    expect([band(0)?.getAttribute("data-from-prev"), band(0)?.getAttribute("data-to-next")]).toEqual([null, "true"]);
    expect([band(1)?.getAttribute("data-from-prev"), band(1)?.getAttribute("data-to-next")]).toEqual(["true", "true"]);
    expect([band(2)?.getAttribute("data-from-prev"), band(2)?.getAttribute("data-to-next")]).toEqual(["true", null]);
    expect(band(5)).toBeNull();
    // The band reaches the left edge where the ayah goes on (the line is 0 px wide here).
    expect((band(1) as HTMLElement).style.left).toBe("0px");
    expect([...container.querySelectorAll('.qb-page > .qb-lines [data-on="true"]')].map((w) => w.textContent)).toEqual(["b", "c", "d", "e", "f"]);
    // The bold copy carries neither bands nor ayah numbers.
    const copy = container.querySelector(".qb-bold-copy")!;
    expect(copy.querySelectorAll(".qb-band, [data-ayah]").length).toBe(0);
  });

  it("moves the band with the ayah, and a header breaks the run of ayah 10", async () => {
    answers[101] = { ok: LINES };
    const { container, rerender } = draw(101, { active: 9 });
    await waitFor(() => expect(container.querySelectorAll(".qb-band").length).toBe(3));
    rerender(
      <Providers>
        <MushafPage page={101} width={344} tajweed bold={false} activeAyah={10} />
      </Providers>,
    );
    await waitFor(() => expect(container.querySelectorAll(".qb-band").length).toBe(2));
    for (const b of container.querySelectorAll(".qb-band")) {
      expect([b.getAttribute("data-from-prev"), b.getAttribute("data-to-next")]).toEqual([null, null]);
    }
  });

  it("sizes the page from its width and draws the plain page with tajweed off", async () => {
    answers[102] = { ok: LINES };
    const { container } = draw(102, { tajweed: false, width: 350 });
    await waitFor(() => expect(container.querySelector('.qb-page[data-state="ready"]')).not.toBeNull());
    const page = container.querySelector(".qb-page") as HTMLElement;
    expect(page.style.fontSize).toBe("20.35px"); // 350 ÷ 17.2
    expect(page.style.fontFamily).toContain("QPC P102");
    expect(page.classList.contains("qb-plain")).toBe(true);
    expect(page.getAttribute("aria-label")).toBe("Page 102");
    // The ayah ends keep their ornament colours; the header keeps its palette.
    expect([...page.querySelectorAll('.qb-page > .qb-lines [data-end="true"]')].map((w) => w.textContent)).toEqual(["a", "f", "i", "j"]);
    // The ink copy draws the same words over it, and answers a long press as well.
    const ink = page.querySelector(".qb-ink")!;
    expect(ink.getAttribute("aria-hidden")).toBe("true");
    expect([...ink.querySelectorAll("[data-ayah]")].map((w) => w.getAttribute("data-ayah"))).toEqual(["8", "9", "9", "9", "9", "9", "10", "10", "10", "11"]);
    expect((page.querySelector(".qb-header") as HTMLElement).style.fontPalette ?? "").not.toContain("plain");
    expect(page.querySelector(".qb-basmalah")?.textContent).toBe(basmalahText(95));
  });

  it.each([
    { name: "no page", answer: { ok: null } },
    { name: "a failed request", answer: { err: { code: "internal", message: "x" } } },
  ])("shows the page as missing for $name", async ({ answer }) => {
    const page = 103 + (answer.ok === null ? 0 : 1);
    answers[page] = answer;
    const { findByText } = draw(page);
    expect(await findByText("Page not available.")).toBeTruthy();
  });
});

describe("basmalahText", () => {
  it.each([
    { surah: 2, text: "\ufc9a\ufc9b\ufc9e\ufca4" },
    { surah: 95, text: "\ufcaa\ufcab\ufcae\ufcb4" },
    { surah: 97, text: "\ufcaa\ufcab\ufcae\ufcb4" },
    { surah: 3, text: "\ufcaa\ufcab\ufcae\ufcb4" },
  ])("surah $surah", ({ surah, text }) => {
    expect(basmalahText(surah)).toBe(text);
  });
});
