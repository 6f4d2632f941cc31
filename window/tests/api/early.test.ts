import { afterEach, describe, expect, it, vi } from "vitest";
import { api } from "../../src/api/api";
import { arrivedEarly, askEarly, EARLY_FRESH_MS } from "../../src/api/early";
import { setTransport, webkitTransport } from "../../src/api/transport";
import { deferred, fakeTransport } from "../helpers/fakeTransport";

afterEach(() => {
  setTransport(webkitTransport);
});

const rows = [{ surah: 1, ayah: 1 }];

function core() {
  const transport = fakeTransport({
    ayat: () => ({ ok: rows }),
    surahs: () => ({ ok: [] }),
    status: () => ({ err: { code: "database", detail: "locked" } }),
  });
  setTransport(transport);
  const sent = (cmd: string) => transport.calls.filter((c) => c.cmd === cmd).length;
  return { transport, sent };
}

describe("early answers", () => {
  it("go to the first call with the same arguments, in any order, and only to it", async () => {
    const { sent } = core();
    void askEarly("ayat", { tajweed: true, to: 7, from: 1, surah: 1 });
    expect(sent("ayat")).toBe(1);
    expect(await api.ayat(1, 1, 7, true)).toBe(rows);
    expect(sent("ayat")).toBe(1);
    await api.ayat(1, 1, 7, true);
    expect(sent("ayat")).toBe(2);
  });

  it("are not used for other arguments", async () => {
    const { sent } = core();
    void askEarly("ayat", { surah: 1, from: 1, to: 7, tajweed: true });
    await api.ayat(1, 1, 7, false);
    expect(sent("ayat")).toBe(2);
  });

  it("can be read once arrived without being used up", async () => {
    const gate = deferred<unknown>();
    const transport = fakeTransport({ surahs: () => gate.promise });
    setTransport(transport);
    void askEarly("surahs");
    expect(arrivedEarly("surahs")).toBeUndefined();
    gate.resolve({ ok: rows });
    await Promise.resolve();
    await new Promise((r) => setTimeout(r, 0));
    expect(arrivedEarly("surahs")).toBe(rows);
    // The component's own call then gets the very same value.
    expect(await api.surahs()).toBe(rows);
    expect(transport.calls).toHaveLength(1);
  });

  it("pass a failure on to the call that uses them", async () => {
    const { sent } = core();
    void askEarly("status");
    await expect(api.status()).rejects.toMatchObject({ code: "database", detail: "locked" });
    expect(sent("status")).toBe(1);
  });

  it("are dropped when stale or asked through another connection", async () => {
    const now = vi.spyOn(performance, "now");
    now.mockReturnValue(1000);
    const first = core();
    void askEarly("surahs");
    now.mockReturnValue(1000 + EARLY_FRESH_MS + 1);
    await api.surahs();
    expect(first.sent("surahs")).toBe(2);

    now.mockReturnValue(5000);
    void askEarly("surahs");
    const second = core();
    await api.surahs();
    expect(second.sent("surahs")).toBe(1);
  });
});
