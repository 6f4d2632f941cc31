import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/preact";
import type { ComponentChildren } from "preact";
import { afterEach, describe, expect, it, vi } from "vitest";
import { deliverEvent } from "../../../src/api/events";
import { setTransport, webkitTransport } from "../../../src/api/transport";
import type { Status } from "../../../src/api/types";
import { FrameContext } from "../../../src/frame/context";
import { LanguageProvider } from "../../../src/i18n/context";
import { PrefsProvider, usePrefs, usePrefsStore } from "../../../src/prefs/context";
import { DEFAULT_PREFS } from "../../../src/prefs/prefs";
import { MurattalView } from "../../../src/views/murattal/MurattalView";
import { makeStatus, reciterRow } from "../../helpers/fakeCore";
import { deferred, fakeTransport, type CommandHandler } from "../../helpers/fakeTransport";
import { frameState } from "../search/harness";

afterEach(() => {
  cleanup();
  setTransport(webkitTransport);
});

const settle = () => act(() => new Promise((r) => setTimeout(r, 0)));

const host = { name: "MP3Quran", licence: "mp3quran", url: "https://example.test/terms" };

let shownPrefs: { reciter: string } = { reciter: "" };
function ReadPrefs() {
  shownPrefs = usePrefs().prefs;
  return null;
}

function Prefs({ reciter, children }: { reciter: string; children: ComponentChildren }) {
  const { context } = usePrefsStore({ ...DEFAULT_PREFS, locale: "en", reciter });
  return <PrefsProvider value={context}>{children}</PrefsProvider>;
}

function mount(status: Status, handlers: Record<string, CommandHandler>, reciter = "") {
  const core = fakeTransport({ set_setting: () => ({ ok: null }), ...handlers });
  setTransport(core);
  const frame = frameState({ status, screen: "murattal", refreshStatus: vi.fn(async () => undefined) });
  render(
    <Prefs reciter={reciter}>
      <LanguageProvider>
        <FrameContext.Provider value={frame}>
          <ReadPrefs />
          <MurattalView />
        </FrameContext.Provider>
      </LanguageProvider>
    </Prefs>,
  );
  return { core, frame };
}

const row = (id: string) => screen.getByText((_, el) => el?.getAttribute("data-reciter") === id) as HTMLElement;

describe("MurattalView", () => {
  it("a download started with no reciter in use makes it the one in use first, and shows its job at once", async () => {
    const download = deferred();
    const status = makeStatus({ reciters: [reciterRow({ id: "ghamdi", name: "Saad Al-Ghamdi", host, bytes: 1_152_000_000 })] });
    const { core, frame } = mount(status, { download_reciter: () => download.promise });
    await settle();
    // Nothing usable: the view opens on the other reciters.
    expect(screen.getByRole("button", { name: "Other reciters", pressed: true })).toBeTruthy();
    fireEvent.click(within(row("ghamdi")).getByRole("button", { name: "Download · 1.2 GB" }));
    const commands = core.calls.map((c) => c.cmd);
    expect(commands.indexOf("set_setting")).toBeLessThan(commands.indexOf("download_reciter"));
    expect(core.calls.find((c) => c.cmd === "set_setting")?.args).toEqual({ key: "reciter", value: "ghamdi" });
    expect(shownPrefs.reciter).toBe("ghamdi");
    await settle();
    const bar = screen.getByRole("progressbar", { name: "Saad Al-Ghamdi" });
    expect(bar.getAttribute("aria-valuenow")).toBe("0");
    // The pressed button left with its row: the focus is on the job's stop button.
    expect(document.activeElement?.getAttribute("aria-label")).toBe("Stop");
    // The job's reciter is not listed meanwhile.
    expect(screen.queryByText((_, el) => el?.getAttribute("data-reciter") === "ghamdi")).toBeNull();

    await act(async () => deliverEvent("audio://progress", { reciter: "ghamdi", state: "downloading", done: 3118, total: 6236, surahs: 57, waiting: false }));
    expect(bar.getAttribute("aria-valuenow")).toBe("50");
    expect(screen.getByText("50% · 57/114 surahs")).toBeTruthy();

    await act(async () => deliverEvent("audio://progress", { reciter: "ghamdi", state: "downloading", done: 3118, total: 6236, surahs: 57, waiting: true }));
    expect(screen.getByText("Waiting for the internet connection")).toBeTruthy();
    expect(screen.getByText(/continue by itself/)).toBeTruthy();

    fireEvent.click(screen.getByRole("button", { name: "Stop" }));
    expect(core.calls.some((c) => c.cmd === "cancel_audio_download")).toBe(true);
    const stopping = screen.getByRole("button", { name: "stopping…" }) as HTMLButtonElement;
    expect(stopping.disabled).toBe(true);
    expect(screen.getByText("stopping… · 50% · 57/114 surahs")).toBeTruthy();

    await act(async () => deliverEvent("audio://progress", { reciter: "ghamdi", state: "stopped", done: 0, total: 6236, surahs: 0, waiting: false }));
    expect(screen.queryByRole("progressbar")).toBeNull();
    expect(screen.queryByText("stopping…")).toBeNull();
    expect(document.activeElement?.id).toBe("murattal-title");
    download.reject({ code: "download_stopped", detail: "" });
    await settle();
    expect(screen.queryByRole("alert")).toBeNull();
    expect(frame.refreshStatus).toHaveBeenCalled();
  });

  it("a refused start (another download runs) shows the local banner, which only closes", async () => {
    const status = makeStatus({ reciters: [reciterRow({ id: "a", name: "Alpha" })] });
    mount(status, { download_reciter: () => ({ err: { code: "download_busy", detail: "" } }) }, "other");
    await settle();
    fireEvent.click(within(row("a")).getByRole("button", { name: /^Download/ }));
    await settle();
    const banner = screen.getByRole("alert");
    expect(banner.textContent).toContain("Something went wrong");
    expect(banner.textContent).toContain("Another download is running.");
    expect(within(banner).getAllByRole("button").map((b) => b.textContent)).toEqual(["Close"]);
    // The optimistic job went with the refusal.
    expect(screen.queryByRole("button", { name: "Stop" })).toBeNull();
    fireEvent.click(within(banner).getByRole("button", { name: "Close" }));
    expect(screen.queryByRole("alert")).toBeNull();
  });

  it.each([
    ["an installed reciter: no resume", { installed: true, files: 6236, on_disk: 9 }, ["Close"], false],
    ["a partial reciter: resume, and what was kept", { files: 100, on_disk: 9 }, ["Resume", "Close"], true],
    ["nothing on disk: try again", {}, ["Try again", "Close"], false],
  ])("the failure banner for %s", async (_, over, buttons, kept) => {
    const status = makeStatus({
      reciters: [reciterRow({ id: "a", name: "Alpha", host, ...over })],
      download_failure: { reciter: "a", code: "not_mp3", detail: "https://x.test/001.mp3: text/html" },
    });
    mount(status, { dismiss_download_failure: () => ({ ok: null }) });
    await settle();
    const banner = screen.getByRole("alert");
    expect(banner.getAttribute("data-trouble")).toBe("server");
    expect(banner.textContent).toContain("The server is not responding properly");
    expect(banner.textContent).toContain("The MP3Quran server did not send the files of Alpha");
    expect(banner.textContent?.includes("has been kept")).toBe(kept);
    expect(within(banner).getAllByRole("button").map((b) => b.textContent)).toEqual(buttons);
    expect(within(banner).getByText("https://x.test/001.mp3: text/html")).toBeTruthy();
  });

  it("deleting the reciter in use asks first, then leaves no reciter in use", async () => {
    const status = makeStatus({
      reciters: [reciterRow({ id: "a", name: "Alpha", installed: true, files: 6236, on_disk: 1_500_000_000 })],
    });
    const { core, frame } = mount(status, { remove_reciter: () => ({ ok: null }) }, "a");
    await settle();
    expect(screen.getByText("Reciter in use")).toBeTruthy();
    expect(within(row("a")).getByRole("button", { name: "In use", pressed: true })).toBeTruthy();
    fireEvent.click(within(row("a")).getByRole("button", { name: "Delete the download" }));
    const sheet = screen.getByRole("dialog");
    expect(sheet.textContent).toContain("All of Alpha · 128 kbps’s files (≈ 1.5 GB)");
    fireEvent.click(within(sheet).getByRole("button", { name: "Delete" }));
    await settle();
    expect(core.calls.filter((c) => c.cmd === "remove_reciter").map((c) => c.args)).toEqual([{ id: "a" }]);
    expect(shownPrefs.reciter).toBe("");
    expect(frame.refreshStatus).toHaveBeenCalledTimes(2); // on appearing and after the removal
  });

  it("Use toggles the preference; the footer names the hosts and their terms", async () => {
    const status = makeStatus({
      reciters: [reciterRow({ id: "a", name: "Alpha", files: 10, on_disk: 5 })],
      audio_hosts: [host, { name: "Other Host", licence: "unknown-licence", url: "https://o.test" }],
    });
    mount(status, {});
    await settle();
    fireEvent.click(within(row("a")).getByRole("button", { name: "Use" }));
    expect(shownPrefs.reciter).toBe("a");
    fireEvent.click(within(row("a")).getByRole("button", { name: "In use" }));
    expect(shownPrefs.reciter).toBe("");
    expect(screen.getByText(/from MP3Quran, Other Host \(/)).toBeTruthy();
    expect(screen.getByText("unknown-licence")).toBeTruthy();
    expect(screen.getByRole("link", { name: "https://o.test" })).toBeTruthy();
  });
});
