import { cleanup, render } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { PrefsProvider, usePrefsStore } from "../../../src/prefs/context";
import { DEFAULT_PREFS } from "../../../src/prefs/prefs";
import { ArabicLine, keepMarks, markedPieces } from "../../../src/views/search/ArabicLine";
import type { Span } from "../../../src/views/search/results";
import { shippedText } from "./harness";

afterEach(cleanup);

function Mounted({ text, marks }: { text: string; marks?: Span[] }) {
  const { context } = usePrefsStore({ ...DEFAULT_PREFS });
  return (
    <PrefsProvider value={context}>
      <ArabicLine text={text} marks={marks} />
    </PrefsProvider>
  );
}

describe("Arabic lines in lists", () => {
  // 2:178 has four stand-alone pause marks; 112:1 has none.
  it.each([
    [2, 178, ["ٱلْقَتْلَى\u00a0ۖ", "بِٱلْأُنثَىٰ\u00a0ۚ", "بِإِحْسَـٰنٍ\u00a0ۗ", "وَرَحْمَةٌ\u00a0ۗ"]],
    [112, 1, []],
  ])("%i:%i keeps every stand-alone mark with the word before it", (surah, ayah, kept) => {
    const text = shippedText(surah, ayah);
    const shown = keepMarks(text);
    // Only the spaces before marks change, so a line may break at every other space.
    expect(shown.replaceAll("\u00a0", " ")).toBe(text);
    expect(shown.split(" ").filter((word) => word.includes("\u00a0"))).toEqual(kept);
    expect(shown.split(" ").some((word) => /^\p{M}/u.test(word))).toBe(false);

    const { container } = render(<Mounted text={text} />);
    const line = container.querySelector('[lang="ar"]') as HTMLElement;
    expect(line.textContent).toBe(shown);
    // Start-aligned, not justified like the reading column.
    expect(line.style.textAlign).toBe("start");
  });
});

describe("marked words in an Arabic line", () => {
  it("cuts the text at the marks' edges only", () => {
    expect(markedPieces("aa bb cc dd", [[6, 8], [0, 2]])).toEqual([
      { text: "aa", mark: true },
      { text: " bb ", mark: false },
      { text: "cc", mark: true },
      { text: " dd", mark: false },
    ]);
    expect(markedPieces("aa", [])).toEqual([{ text: "aa", mark: false }]);
  });

  it("marks whole words of 2:2, pause mark between them included, and leaves the text as it was", () => {
    const text = shippedText(2, 2);
    const from = text.indexOf("رَيْبَ");
    const to = text.indexOf("فِيهِ") + "فِيهِ".length;
    const { container } = render(<Mounted text={text} marks={[[from, to]]} />);
    const line = container.querySelector('[lang="ar"]') as HTMLElement;
    expect(line.textContent).toBe(keepMarks(text));
    const marks = [...line.querySelectorAll("mark")].map((m) => m.textContent);
    expect(marks).toEqual([keepMarks(text.slice(from, to))]);
    // No letter is separated from the marks that follow it.
    expect(marks[0]?.startsWith("ر")).toBe(true);
    expect(/^\p{M}/u.test(text.slice(to))).toBe(false);
  });
});
