import { describe, expect, it, vi } from "vitest";
import { h } from "preact";
import { act, cleanup, render } from "@testing-library/preact";
import { listen, listenerCount, subscribe } from "../../src/api/events";
import { useEvent } from "../../src/api/useEvent";

const flush = () => new Promise<void>((r) => setTimeout(r, 0));
const emit = (name: string, payload: unknown) => window.__lumaraEvent!(name, payload);

describe("events", () => {
  it("installs window.__lumaraEvent and delivers by name", async () => {
    const seen: unknown[] = [];
    const unlisten = await listen("setup://progress", (p) => seen.push(p));
    emit("setup://progress", { source: "all", phase: "done", step: "done" });
    emit("audio://progress", { done: 1 });
    unlisten();
    emit("setup://progress", { step: "text" });
    expect(seen).toEqual([{ source: "all", phase: "done", step: "done" }]);
    expect(listenerCount("setup://progress")).toBe(0);
  });

  it("keeps delivering to the other listeners when one throws", async () => {
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    const seen: unknown[] = [];
    const a = await listen("x://y", () => {
      throw new Error("broken");
    });
    const b = await listen("x://y", (p) => seen.push(p));
    emit("x://y", 1);
    a();
    b();
    expect(seen).toEqual([1]);
    expect(error).toHaveBeenCalledOnce();
  });

  describe("late removal", () => {
    const cases: [string, (stop: () => void) => Promise<void>][] = [
      ["removed before the registration completed", async (stop) => stop()],
      ["removed after it completed", async (stop) => {
        await flush();
        stop();
      }],
      ["removed twice", async (stop) => {
        stop();
        await flush();
        stop();
      }],
    ];
    it.each(cases)("%s: no listener is left and nothing is delivered", async (_name, remove) => {
      const handler = vi.fn();
      const stop = subscribe("late://test", handler);
      await remove(stop);
      emit("late://test", 1);
      await flush();
      emit("late://test", 2);
      expect(handler).not.toHaveBeenCalled();
      expect(listenerCount("late://test")).toBe(0);
    });
  });

  it("useEvent follows the component's life, even when it unmounts at once", async () => {
    const handler = vi.fn();
    function Probe() {
      useEvent("hook://test", handler);
      return null;
    }
    const first = render(h(Probe, {}));
    await flush();
    emit("hook://test", "mounted");
    expect(handler).toHaveBeenCalledWith("mounted");
    // Effect clean-ups may be deferred by the renderer; act() runs them.
    act(() => first.unmount());
    await flush();
    expect(listenerCount("hook://test")).toBe(0);

    // Unmounted before the registration promise settled.
    const second = render(h(Probe, {}));
    act(() => second.unmount());
    await flush();
    emit("hook://test", "gone");
    expect(handler).toHaveBeenCalledTimes(1);
    expect(listenerCount("hook://test")).toBe(0);
    cleanup();
  });
});
