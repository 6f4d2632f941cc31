import { cleanup, render, screen, waitFor } from "@testing-library/preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { App } from "../src/App";
import { setTransport, webkitTransport } from "../src/api/transport";
import type { Status } from "../src/api/types";
import { fakeTransport } from "./helpers/fakeTransport";

const status: Status = {
  text: true,
  tajweed: true,
  translation: false,
  mushaf: false,
  stale: false,
  sources: [
    { id: "tanzil-uthmani", version: "1.1", imported_at: "2025-01-02T03:04:05Z", attribution_url: "" },
    { id: "odd", version: "x", imported_at: "garbage-timestamp", attribution_url: "" },
  ],
  catalogue: [],
  reciters: [],
  audio_hosts: [],
  download_failure: null,
};

afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
  document.documentElement.lang = "id";
});

describe("App", () => {
  it("stores the detected language at start-up, then shows the status", async () => {
    vi.spyOn(navigator, "languages", "get").mockReturnValue(["zh-TW", "fr-CA"]);
    const fake = fakeTransport({
      settings: () => ({ ok: { size: "26" } }),
      set_setting: () => ({ ok: null }),
      status: () => ({ ok: status }),
    });
    setTransport(fake);
    render(<App />);
    await screen.findByText("tanzil-uthmani");
    expect(fake.calls.map((c) => c.cmd)).toEqual(["settings", "set_setting", "status"]);
    expect(fake.calls[1].args).toEqual({ key: "locale", value: "fr" });
    expect(document.documentElement.lang).toBe("fr");
    expect(screen.getByLabelText("Langue")).toBeTruthy();
    // A stamp that is not a date shows its first ten characters.
    expect(document.querySelector('time[datetime="garbage-timestamp"]')?.textContent).toBe("garbage-ti");
    const flags = [...document.querySelectorAll("dt")].map((dt) => `${dt.textContent}=${dt.nextElementSibling?.textContent}`);
    expect(flags).toEqual(["text=true", "tajweed=true", "translation=false", "mushaf=false", "stale=false"]);
  });

  it("keeps a stored supported language without writing it", async () => {
    const fake = fakeTransport({
      settings: () => ({ ok: { locale: "bn" } }),
      status: () => ({ ok: status }),
    });
    setTransport(fake);
    render(<App />);
    await screen.findByText("tanzil-uthmani");
    expect(fake.calls.map((c) => c.cmd)).toEqual(["settings", "status"]);
    expect(document.documentElement.lang).toBe("bn");
  });

  it("shows a failing status as a normalised error", async () => {
    setTransport(
      fakeTransport({
        settings: () => ({ ok: { locale: "en" } }),
        status: () => ({ err: { code: "database", detail: "database: no such table: sources" } }),
      }),
    );
    render(<App />);
    await waitFor(() =>
      expect(screen.getByRole("alert").textContent).toContain("Database error: database: no such table: sources"),
    );
  });

  it("without a core shows the failure instead of crashing", async () => {
    render(<App />);
    await waitFor(() => expect(screen.getByRole("alert").textContent).toContain("no connection to the core"));
  });
});
