import { cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import { afterEach, describe, expect, it } from "vitest";
import { makeStatus, reciterRow } from "../../helpers/fakeCore";
import { AboutView } from "../../../src/views/about/AboutView";
import { RELEASES } from "../../../src/views/about/releases";
import { frameState, Providers } from "../read/render";

afterEach(cleanup);

const status = makeStatus({
  sources: [
    { id: "tanzil-uthmani", version: "1.1", imported_at: "2026-01-02T03:04:05Z", attribution_url: "https://tanzil.net" },
    { id: "audio-r1", version: "1", imported_at: "2026-02-03T00:00:00Z", attribution_url: "https://example.org/r1" },
  ],
  reciters: [reciterRow({ id: "r1", name: "Reciter One", style: "murattal", bitrate: 64, files: 10, host: { name: "Host A", licence: "mp3quran", url: "" } })],
});

function about(locale: "en" | "id" | "fr") {
  render(
    <Providers prefs={{ locale }} frame={frameState({ status })}>
      <AboutView />
    </Providers>,
  );
}

describe("AboutView", () => {
  it.each([
    ["id", RELEASES[0].notes.id[0]],
    ["fr", RELEASES[0].notes.en[0]],
    ["en", RELEASES[0].notes.en[0]],
  ] as const)("shows the release notes for %s in the right language", (locale, first) => {
    about(locale);
    expect(screen.getByText(first)).toBeTruthy();
    expect(screen.getByText("1.2.3")).toBeTruthy();
  });

  it("credits installed and missing sources and a downloaded reciter with its host's licence", () => {
    about("en");
    const toolbar = screen.getByRole("toolbar");
    fireEvent.click(within(toolbar).getAllByRole("button")[1]);
    expect(screen.getAllByText(/not installed yet/).length).toBeGreaterThan(0);
    expect(screen.getByText(/version 1\.1 · installed/)).toBeTruthy();
    expect(screen.getByText(/Reciter One/, { selector: "p.font-semibold" })).toBeTruthy();
    // The other languages' translations are listed apart.
    expect(screen.getByText("Other translations in the app")).toBeTruthy();
    fireEvent.click(within(toolbar).getAllByRole("button")[2]);
    const items = screen.getAllByRole("listitem");
    const reciter = items.find((li) => li.textContent?.includes("Reciter One"));
    expect(reciter?.querySelectorAll("p")).toHaveLength(2);
  });

  it("gives the contact address as a mail link", () => {
    about("en");
    fireEvent.click(within(screen.getByRole("toolbar")).getAllByRole("button")[3]);
    const mail = screen.getAllByRole("link").find((a) => a.getAttribute("href")?.startsWith("mailto:"));
    expect(mail).toBeTruthy();
  });
});
