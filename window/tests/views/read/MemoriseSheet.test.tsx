import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { Plan, Progress } from "../../../src/player/plan";
import type { Surah } from "../../../src/quran/surahs";
import { MemoriseBanner } from "../../../src/views/read/MemoriseBanner";
import { MemoriseSheet, seedForm, type MemoriseForm } from "../../../src/views/read/MemoriseSheet";
import { Providers } from "./render";

afterEach(cleanup);

const surahs = [1, 2, 3].map((n) => ({ n, name_translit: `Name ${n}` }) as Surah);

function sheet(start: MemoriseForm, running: { plan: Plan; progress: Progress } | null = null) {
  const onStart = vi.fn();
  const onStop = vi.fn();
  let form = start;
  function Host() {
    const [value, setValue] = useState(start);
    form = value;
    return (
      <MemoriseSheet
        open
        onClose={() => undefined}
        surahs={surahs}
        form={value}
        onForm={setValue}
        plan={running?.plan ?? null}
        progress={running?.progress ?? null}
        onStart={onStart}
        onStop={onStop}
      />
    );
  }
  render(
    <Providers>
      <Host />
    </Providers>,
  );
  return { onStart, onStop, form: () => form };
}

const fromAyah = () => screen.getByRole("textbox", { name: "From: ayah (ayah 1 to 286)" }) as HTMLInputElement;
const toAyah = () => screen.getByRole("textbox", { name: "To: ayah (ayah 1 to 286)" }) as HTMLInputElement;
const type = (el: HTMLInputElement, text: string) => {
  el.value = text;
  fireEvent.input(el);
};

describe("memorisation form", () => {
  it("is seeded from the anchor to four ayat further, three plays each, endlessly", () => {
    expect(seedForm({ surah: 2, ayah: 3 })).toEqual({ from: { surah: 2, ayah: 3 }, to: { surah: 2, ayah: 7 }, perAyah: 3, rounds: "endless" });
    // Never past the surah's last ayah.
    expect(seedForm({ surah: 1, ayah: 5 }).to).toEqual({ surah: 1, ayah: 7 });
    sheet(seedForm({ surah: 2, ayah: 3 }));
    expect(fromAyah().value).toBe("3");
    expect(toAyah().value).toBe("7");
    expect((screen.getByLabelText("Repeat each ayah") as HTMLSelectElement).value).toBe("3");
    expect((screen.getByLabelText("Repeat the range") as HTMLSelectElement).value).toBe("endless");
    expect(fromAyah().getAttribute("placeholder")).toBe("1–286");
    expect(fromAyah().title).toBe("ayah 1 to 286");
  });

  it.each([
    ["letters and signs are dropped", "2a5", "25", 25],
    ["no more digits than the count has", "2867", "286", 286],
    ["a leading zero still takes the number", "07", "07", 7],
  ])("%s", (_, typed, shown, taken) => {
    const h = sheet(seedForm({ surah: 2, ayah: 3 }));
    type(fromAyah(), typed);
    expect(fromAyah().value).toBe(shown);
    expect(fromAyah().getAttribute("aria-invalid")).toBeNull();
    expect(h.form().from).toEqual({ surah: 2, ayah: taken });
  });

  it("keeps one digit for a surah of seven ayat", () => {
    const h = sheet(seedForm({ surah: 1, ayah: 1 }));
    const field = screen.getByRole("textbox", { name: "From: ayah (ayah 1 to 7)" }) as HTMLInputElement;
    type(field, "12");
    expect(field.value).toBe("1");
    expect(h.form().from.ayah).toBe(1);
  });

  it.each([["0"], ["300"], [""]])("marks %j invalid, keeps the last ayah taken and brings it back on leaving", (typed) => {
    const h = sheet(seedForm({ surah: 2, ayah: 3 }));
    type(fromAyah(), "12");
    type(fromAyah(), typed);
    expect(fromAyah().getAttribute("aria-invalid")).toBe("true");
    expect(fromAyah().className).toContain("text-danger");
    const count = within(fromAyah().parentElement!).getByText("/ 286");
    expect(count.className).toContain("text-danger");
    expect(h.form().from.ayah).toBe(12);
    fireEvent.blur(fromAyah());
    expect(fromAyah().value).toBe("12");
    expect(fromAyah().getAttribute("aria-invalid")).toBeNull();
    expect(count.className).not.toContain("text-danger");
  });

  it("selects the field's text on focus", () => {
    sheet(seedForm({ surah: 2, ayah: 30 }));
    const field = fromAyah();
    fireEvent.focus(field);
    expect([field.selectionStart, field.selectionEnd]).toEqual([0, 2]);
  });

  it("resets the ayah to 1 when the surah changes, and the field follows the new count", () => {
    const h = sheet(seedForm({ surah: 2, ayah: 30 }));
    const select = screen.getByLabelText("To: surah") as HTMLSelectElement;
    expect(within(select).getByRole("option", { name: "3. Name 3" })).toBeTruthy();
    fireEvent.change(select, { target: { value: "1" } });
    expect(h.form().to).toEqual({ surah: 1, ayah: 1 });
    expect(screen.getByRole("textbox", { name: "To: ayah (ayah 1 to 7)" })).toHaveProperty("value", "1");
    expect(h.form().from).toEqual({ surah: 2, ayah: 30 });
  });

  it("submits the form's values", () => {
    const h = sheet(seedForm({ surah: 2, ayah: 3 }));
    fireEvent.change(screen.getByLabelText("Repeat each ayah"), { target: { value: "2" } });
    fireEvent.change(screen.getByLabelText("Repeat the range"), { target: { value: "2" } });
    expect(screen.queryByRole("button", { name: "Stop" })).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Start" }));
    expect(h.onStart).toHaveBeenCalledWith({ from: { surah: 2, ayah: 3 }, to: { surah: 2, ayah: 7 }, perAyah: 2, rounds: 2 });
  });

  it("offers stop and shows the progress while a plan runs", () => {
    const plan: Plan = { from: { surah: 2, ayah: 1 }, to: { surah: 2, ayah: 2 }, perAyah: 2, rounds: "endless" };
    const h = sheet(plan, { plan, progress: { index: 1, length: 2, play: 2, round: 3 } });
    expect(screen.queryByRole("button", { name: "Start" })).toBeNull();
    expect(screen.getByText("ayah 1/2 · repeat 2/2 · round 3")).toBeTruthy();
    fireEvent.submit(document.querySelector("dialog form")!);
    expect(h.onStart).not.toHaveBeenCalled();
    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(h.onStop).toHaveBeenCalledOnce();
  });
});

describe("memorisation banner", () => {
  const range = { from: { surah: 2, ayah: 1 }, to: { surah: 2, ayah: 3 } };
  it.each<[string, Plan, Progress, string, string]>([
    ["a plain play", { ...range, perAyah: 1, rounds: 1 }, { index: 2, length: 3, play: 1, round: 1 }, "Playing: ayah 2/3", "Stop"],
    [
      "a counted plan",
      { ...range, perAyah: 2, rounds: 2 },
      { index: 1, length: 3, play: 2, round: 2 },
      "Memorising: ayah 1/3 · repeat 2/2 · round 2/2",
      "Stop repeating",
    ],
    [
      "an endless plan",
      { ...range, perAyah: 1, rounds: "endless" },
      { index: 3, length: 3, play: 1, round: 4 },
      "Memorising: ayah 3/3 · repeat 1/1 · round 4",
      "Stop repeating",
    ],
  ])("%s", (_, plan, progress, text, stop) => {
    const onStop = vi.fn();
    render(
      <Providers>
        <MemoriseBanner plan={plan} progress={progress} onStop={onStop} />
      </Providers>,
    );
    const line = screen.getByText(text);
    expect(line.getAttribute("aria-live")).toBe("polite");
    fireEvent.click(screen.getByRole("button", { name: stop }));
    expect(onStop).toHaveBeenCalledOnce();
  });

  it("is written in the interface language", () => {
    const plan: Plan = { ...range, perAyah: 2, rounds: 2 };
    render(
      <Providers prefs={{ locale: "id" }}>
        <MemoriseBanner plan={plan} progress={{ index: 1, length: 3, play: 2, round: 2 }} onStop={() => undefined} />
      </Providers>,
    );
    expect(document.querySelector("[data-memorise-progress]")?.textContent).not.toContain("Memorising");
  });
});
