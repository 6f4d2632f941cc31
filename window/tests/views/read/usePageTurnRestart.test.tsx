import { act, cleanup, render } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Recitation } from "../../../src/player/recitation";
import { pageStart, type Ref } from "../../../src/quran/positions";
import { RESTART_DELAY_MS, usePageTurnRestart, type PageTurnRestart } from "../../../src/views/read/usePageTurnRestart";

/** A player that records the calls and behaves as the real one does for them. */
function fakeRecitation(over: Partial<Recitation> = {}) {
  const calls: string[] = [];
  const r: Recitation = {
    at: { surah: 2, ayah: 10 },
    playing: true,
    loading: false,
    error: null,
    queueIndex: null,
    plain: true,
    play: (place: Ref) => calls.push(`play ${place.surah}:${place.ayah}`),
    toggle: () => calls.push("toggle"),
    stop: () => calls.push("stop"),
    cue: (place: Ref) => calls.push(`cue ${place.surah}:${place.ayah}`),
    next: () => calls.push("next"),
    prev: () => calls.push("prev"),
    unplan: () => calls.push("unplan"),
    onEnded: () => () => undefined,
    ...over,
  };
  return { r, calls };
}

function mount(recitation: Recitation, firstPage: number, canPlay = true) {
  let api: PageTurnRestart | null = null;
  const stopPlan = vi.fn();
  function Probe(props: { recitation: Recitation; firstPage: number; canPlay: boolean }) {
    api = usePageTurnRestart({ ...props, stopPlan });
    return null;
  }
  const view = render(<Probe recitation={recitation} firstPage={firstPage} canPlay={canPlay} />);
  return {
    stopPlan,
    api: () => api!,
    /** The reader turned to `page`: it is drawn, then the turn is reported. */
    turn: (page: number, r: Recitation = recitation) =>
      act(() => {
        api!.onTurn(page);
        view.rerender(<Probe recitation={r} firstPage={page} canPlay={canPlay} />);
      }),
    rerender: (page: number, r: Recitation) => act(() => view.rerender(<Probe recitation={r} firstPage={page} canPlay={canPlay} />)),
    unmount: () => act(() => view.unmount()),
  };
}

const start = (page: number) => {
  const ref = pageStart(page);
  return `${ref.surah}:${ref.ayah}`;
};

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("page-turn restart", () => {
  it("three quick turns stop at once and restart once, 2 s after the last turn, at the page shown", () => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    h.turn(4);
    expect(calls).toEqual([`cue ${start(4)}`]);
    // Cued: the player now loads without a queue; the turns go on.
    const cued = { ...r, playing: false, loading: true };
    act(() => void vi.advanceTimersByTime(1500));
    h.turn(5, cued);
    act(() => void vi.advanceTimersByTime(1999));
    h.turn(6, cued);
    expect(calls).toEqual([`cue ${start(4)}`, `cue ${start(5)}`, `cue ${start(6)}`]);
    act(() => void vi.advanceTimersByTime(RESTART_DELAY_MS - 1));
    expect(calls.filter((c) => c.startsWith("play"))).toEqual([]);
    act(() => void vi.advanceTimersByTime(1));
    expect(calls.filter((c) => c.startsWith("play"))).toEqual([`play ${start(6)}`]);
    expect(h.stopPlan).toHaveBeenCalledTimes(4);
    act(() => void vi.advanceTimersByTime(10_000));
    expect(calls.filter((c) => c.startsWith("play"))).toHaveLength(1);
  });

  it.each([
    ["nothing plays", { playing: false, loading: false }, true],
    ["no reciter can play", {}, false],
  ])("does nothing when %s", (_name, over, canPlay) => {
    const { r, calls } = fakeRecitation(over);
    const h = mount(r, 3, canPlay);
    h.turn(4);
    act(() => void vi.advanceTimersByTime(5000));
    expect(calls).toEqual([]);
  });

  it("a turn while a restart is pending counts even when the player is idle", () => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    h.turn(4);
    h.turn(5, { ...r, playing: false, loading: false });
    act(() => void vi.advanceTimersByTime(RESTART_DELAY_MS));
    expect(calls).toEqual([`cue ${start(4)}`, `cue ${start(5)}`, `play ${start(5)}`]);
  });

  it("cues the page turned to before the book reports it, and not again when it does", () => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    act(() => h.api().onTurn(4));
    expect(calls).toEqual([`cue ${start(4)}`]);
    h.rerender(4, { ...r, playing: false, loading: true });
    act(() => void vi.advanceTimersByTime(RESTART_DELAY_MS));
    expect(calls).toEqual([`cue ${start(4)}`, `play ${start(4)}`]);
  });

  it("the shown page reported after the turn is the one cued and played", () => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    h.turn(3);
    h.rerender(5, { ...r, playing: false, loading: true });
    act(() => void vi.advanceTimersByTime(RESTART_DELAY_MS));
    expect(calls).toEqual([`cue ${start(3)}`, `cue ${start(5)}`, `play ${start(5)}`]);
  });

  it.each([
    ["cancel (go to, the ayah sheet's play)", (h: ReturnType<typeof mount>, r: Recitation) => {
      void r;
      act(() => h.api().cancel());
    }],
    ["the recitation stopping", (h: ReturnType<typeof mount>, r: Recitation) => h.rerender(4, { ...r, at: null, loading: false })],
  ])("%s drops the pending restart", (_name, drop) => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    h.turn(4);
    drop(h, r);
    act(() => void vi.advanceTimersByTime(5000));
    expect(calls).toEqual([`cue ${start(4)}`]);
  });

  it("the reader going away restarts at once", () => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    h.turn(4);
    h.unmount();
    expect(calls).toEqual([`cue ${start(4)}`, `play ${start(4)}`]);
    act(() => void vi.advanceTimersByTime(5000));
    expect(calls).toHaveLength(2);
  });
});
