import { act, cleanup, render } from "@testing-library/preact";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { Recitation } from "../../../src/player/recitation";
import { pageStart, type Ref } from "../../../src/quran/positions";
import { RESTART_DELAY_MS, usePageTurnRestart, type PageTurnRestart } from "../../../src/views/read/usePageTurnRestart";

/** A player that records the calls and changes its state as the real one does for them. */
function fakeRecitation(over: Partial<Recitation> = {}) {
  const calls: string[] = [];
  const r: Recitation = {
    at: { surah: 2, ayah: 10 },
    playing: true,
    loading: false,
    error: null,
    queueIndex: null,
    plain: true,
    play: (place: Ref) => {
      calls.push(`play ${place.surah}:${place.ayah}`);
      Object.assign(r, { at: place, loading: true });
    },
    toggle: () => calls.push("toggle"),
    stop: () => {
      calls.push("stop");
      Object.assign(r, { at: null, playing: false, loading: false });
    },
    cue: (place: Ref) => {
      calls.push(`cue ${place.surah}:${place.ayah}`);
      Object.assign(r, { at: place, playing: false, loading: true });
    },
    next: () => calls.push("next"),
    prev: () => calls.push("prev"),
    unplan: () => calls.push("unplan"),
    onEnded: () => () => undefined,
    ...over,
  };
  return { r, calls };
}

/** The hook in a component that is drawn again, like the reader, whenever the player changes. */
function mount(r: Recitation, firstPage: number, canPlay = true) {
  let api: PageTurnRestart | null = null;
  let page = firstPage;
  const stopPlan = vi.fn();
  function Probe(props: { recitation: Recitation; firstPage: number }) {
    api = usePageTurnRestart({ ...props, canPlay, stopPlan });
    return null;
  }
  const view = render(<Probe recitation={{ ...r }} firstPage={page} />);
  const draw = () => view.rerender(<Probe recitation={{ ...r }} firstPage={page} />);
  return {
    stopPlan,
    api: () => api!,
    /** The reader turned to `to`: the turn is reported and the page drawn. */
    turn: (to: number) => {
      act(() => {
        api!.onTurn(to);
        page = to;
        draw();
      });
      act(draw);
    },
    /** The book shows `to`, or the player changed. */
    show: (to: number) => {
      page = to;
      act(draw);
      act(draw);
    },
    wait: (ms: number) => {
      act(() => void vi.advanceTimersByTime(ms));
      act(draw);
    },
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
    h.wait(1500);
    h.turn(5);
    h.wait(1999);
    h.turn(6);
    expect(calls).toEqual([`cue ${start(4)}`, `cue ${start(5)}`, `cue ${start(6)}`]);
    h.wait(RESTART_DELAY_MS - 1);
    expect(calls.filter((c) => c.startsWith("play"))).toEqual([]);
    h.wait(1);
    expect(calls.filter((c) => c.startsWith("play"))).toEqual([`play ${start(6)}`]);
    expect(h.stopPlan).toHaveBeenCalledTimes(4);
    h.wait(10_000);
    expect(calls.filter((c) => c.startsWith("play"))).toHaveLength(1);
  });

  it.each([
    ["nothing plays", { playing: false, loading: false }, true],
    ["no reciter can play", {}, false],
  ])("does nothing when %s", (_name, over, canPlay) => {
    const { r, calls } = fakeRecitation(over);
    const h = mount(r, 3, canPlay);
    h.turn(4);
    h.wait(5000);
    expect(calls).toEqual([]);
  });

  it("a turn while a restart is pending counts even when the player is idle", () => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    h.turn(4);
    Object.assign(r, { loading: false });
    h.turn(5);
    h.wait(RESTART_DELAY_MS);
    expect(calls).toEqual([`cue ${start(4)}`, `cue ${start(5)}`, `play ${start(5)}`]);
  });

  it("cues the page turned to before the book reports it, and not again when it does", () => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    act(() => h.api().onTurn(4));
    expect(calls).toEqual([`cue ${start(4)}`]);
    h.show(4);
    h.wait(RESTART_DELAY_MS);
    expect(calls).toEqual([`cue ${start(4)}`, `play ${start(4)}`]);
  });

  it("the shown page reported after the turn is the one cued and played", () => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    h.turn(3);
    h.show(5);
    h.wait(RESTART_DELAY_MS);
    expect(calls).toEqual([`cue ${start(3)}`, `cue ${start(5)}`, `play ${start(5)}`]);
  });

  it.each<[string, (h: ReturnType<typeof mount>, r: Recitation) => void]>([
    ["cancel (go to, the ayah sheet's play)", (h) => act(() => h.api().cancel())],
    ["the recitation stopping", (h, r) => {
      r.stop();
      h.show(4);
    }],
    ["a recitation started elsewhere in the same moment", (h, r) => {
      Object.assign(r, { at: { surah: 3, ayah: 2 } });
      h.show(4);
    }],
  ])("%s drops the pending restart", (_name, drop) => {
    const { r, calls } = fakeRecitation();
    const h = mount(r, 3);
    h.turn(4);
    drop(h, r);
    h.wait(5000);
    expect(calls.filter((c) => c.startsWith("play"))).toEqual([]);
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
