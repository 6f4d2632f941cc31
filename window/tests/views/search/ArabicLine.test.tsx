import { cleanup, render } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { PrefsProvider, usePrefsStore } from "../../../src/prefs/context";
import { DEFAULT_PREFS } from "../../../src/prefs/prefs";
import { ArabicLine, keepMarks } from "../../../src/views/search/ArabicLine";
import { shippedText } from "./harness";

afterEach(cleanup);

function Mounted({ text }: { text: string }) {
  const { context } = usePrefsStore({ ...DEFAULT_PREFS });
  return (
    <PrefsProvider value={context}>
      <ArabicLine text={text} />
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
