import { act, cleanup, fireEvent, render, screen } from "@testing-library/preact";
import type { ComponentChildren } from "preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { setTransport, webkitTransport } from "../../src/api/transport";
import { LanguageChangeProvider, LanguageProvider } from "../../src/i18n/context";
import { PrefsProvider, usePrefsStore } from "../../src/prefs/context";
import { DEFAULT_PREFS } from "../../src/prefs/prefs";
import { LanguagePicker } from "../../src/ui/LanguagePicker";
import { deferred, fakeTransport } from "../helpers/fakeTransport";

afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
});

function Harness({ ready, refresh, children }: { ready: boolean; refresh: () => void; children: ComponentChildren }) {
  const { context } = usePrefsStore({ ...DEFAULT_PREFS, locale: "en" });
  return (
    <PrefsProvider value={context}>
      <LanguageProvider>
        <LanguageChangeProvider ready={ready} refreshStatus={refresh}>
          {children}
        </LanguageChangeProvider>
      </LanguageProvider>
    </PrefsProvider>
  );
}

const settle = () => act(async () => {
  await new Promise((r) => setTimeout(r, 0));
});

function mount(ready: boolean, handlers: Parameters<typeof fakeTransport>[0]) {
  const fake = fakeTransport({ set_setting: () => ({ ok: null }), ...handlers });
  setTransport(fake);
  const refresh = vi.fn();
  render(
    <Harness ready={ready} refresh={refresh}>
      <LanguagePicker />
    </Harness>,
  );
  const select = screen.getByRole("combobox") as HTMLSelectElement;
  return { fake, refresh, select };
}

describe("LanguagePicker", () => {
  it("lists the eight languages in order, each with its own lang attribute", () => {
    const { select } = mount(false, {});
    expect(screen.getByLabelText("Language")).toBe(select);
    const options = [...select.options].map((o) => [o.value, o.lang, o.textContent]);
    expect(options).toEqual([
      ["id", "id", "Bahasa Indonesia"],
      ["en", "en", "English"],
      ["ms", "ms", "Bahasa Melayu"],
      ["tr", "tr", "Türkçe"],
      ["fr", "fr", "Français"],
      ["bn", "bn", "বাংলা"],
      ["ru", "ru", "Русский"],
      ["zh-Hans", "zh-Hans", "简体中文"],
    ]);
    expect(select.value).toBe("en");
  });

  it("before the data is ready only stores the choice", async () => {
    const { fake, select, refresh } = mount(false, {});
    fireEvent.change(select, { target: { value: "ru" } });
    await settle();
    expect(fake.calls).toEqual([{ cmd: "set_setting", args: { key: "locale", value: "ru" } }]);
    expect(select.value).toBe("ru");
    expect(screen.getByText("Язык")).toBeTruthy();
    expect(refresh).not.toHaveBeenCalled();
  });

  it("when ready installs the language, shows the step while busy, then refreshes status", async () => {
    const install = deferred<unknown>();
    const { fake, select, refresh } = mount(true, { set_locale: () => install.promise });
    const emit = (step: string) => act(() => window.__lumaraEvent!("setup://progress", { source: "x", phase: "import", step }));

    emit("text"); // not busy yet: ignored
    fireEvent.change(select, { target: { value: "fr" } });
    await settle();
    expect(fake.calls).toEqual([{ cmd: "set_locale", args: { locale: "fr" } }]);
    expect(select.disabled).toBe(true);
    const live = document.querySelector('[aria-live="polite"]')!;
    expect(live.textContent).toBe("");

    act(() => window.__lumaraEvent!("setup://waiting", { folder: "/data" }));
    expect(live.textContent).toBe("Installing this language's translation: waiting for another copy of Lumara to finish preparing the data");
    emit("translation");
    expect(live.textContent).toBe("Installing this language's translation: installing the translation and the search index");
    emit("stems");
    expect(live.textContent).toBe("Installing this language's translation: preparing root-word search");

    await act(async () => install.resolve({ ok: null }));
    await settle();
    expect(select.disabled).toBe(false);
    expect(select.value).toBe("fr");
    expect(screen.getByText("Langue")).toBeTruthy();
    expect(live.textContent).toBe("");
    expect(refresh).toHaveBeenCalledOnce();
    // The core stores the language itself; the window does not write it again.
    expect(fake.calls.map((c) => c.cmd)).toEqual(["set_locale"]);
  });

  it("after a failed change keeps the language and shows the error until the next change", async () => {
    let answer: unknown = { err: { code: "bundle_missing", detail: "translations.zip (No such file)" } };
    const { select, refresh } = mount(true, { set_locale: () => answer });

    fireEvent.change(select, { target: { value: "tr" } });
    await settle();
    expect(select.value).toBe("en");
    expect(select.disabled).toBe(false);
    expect(screen.getByRole("alert").textContent).toBe(
      "A data file is missing from the app package: translations.zip (No such file)",
    );
    expect(refresh).not.toHaveBeenCalled();

    answer = { ok: null };
    fireEvent.change(select, { target: { value: "tr" } });
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(select.value).toBe("tr");
  });

  it("shows a refused call through the other message", async () => {
    const { select } = mount(true, {
      set_locale: () => {
        throw new Error("missing field `locale`");
      },
    });
    fireEvent.change(select, { target: { value: "bn" } });
    await settle();
    expect(screen.getByRole("alert").textContent).toBe("missing field `locale`");
  });
});
