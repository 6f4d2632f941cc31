import { describe, expect, it } from "vitest";
import type { Status } from "../../../src/api/types";
import {
  downloadJobTracker,
  EVENT_PRECEDENCE_MS,
  initialTracker,
  type TrackerAction,
  type TrackerState,
} from "../../../src/views/murattal/downloadJob";
import { makeStatus, reciterRow } from "../../helpers/fakeCore";

const idle = makeStatus({ reciters: [reciterRow({ id: "a" }), reciterRow({ id: "b" })] });
const aRunning = makeStatus({
  reciters: [reciterRow({ id: "a", downloading: true, files: 100, surahs: 3, untimed: 6 }), reciterRow({ id: "b" })],
});
const bRunning = makeStatus({ reciters: [reciterRow({ id: "a" }), reciterRow({ id: "b", downloading: true, files: 7 })] });

const progress = (reciter: string, state: string, done = 10, total = 6236, extra: Record<string, unknown> = {}) => ({
  reciter,
  state,
  done,
  total,
  surahs: 1,
  waiting: false,
  ...extra,
});

function run(status: Status, actions: TrackerAction[]): TrackerState {
  return actions.reduce(downloadJobTracker, initialTracker(status));
}

describe("downloadJobTracker", () => {
  it("takes the job from the status: the reciter's files, its total and surahs", () => {
    expect(initialTracker(aRunning).job).toEqual({ id: "a", done: 100, total: 6230, surahs: 3, stopping: false, waiting: false });
    expect(initialTracker(idle).job).toBeNull();
  });

  it("follows downloading events and ends on any other state", () => {
    const s = run(idle, [{ type: "event", event: progress("a", "downloading", 50, 6236, { waiting: true, surahs: 2 }), now: 1000 }]);
    expect(s.job).toEqual({ id: "a", done: 50, total: 6236, surahs: 2, stopping: false, waiting: true });
    expect(s.lastEventAt).toBe(1000);
    for (const state of ["done", "failed", "stopped", "anything"]) {
      const ended = downloadJobTracker(s, { type: "event", event: progress("a", state), now: 1100 });
      expect(ended.job).toBeNull();
      expect(ended.lastEventAt).toBeNull();
    }
  });

  it("keeps stopping across events of the same reciter only", () => {
    let s = run(idle, [
      { type: "event", event: progress("a", "downloading"), now: 0 },
      { type: "stopping" },
      { type: "event", event: progress("a", "downloading", 20), now: 500 },
    ]);
    expect(s.job).toMatchObject({ id: "a", done: 20, stopping: true });
    s = downloadJobTracker(s, { type: "event", event: progress("b", "downloading"), now: 600 });
    expect(s.job).toMatchObject({ id: "b", stopping: false });
  });

  it.each<[string, Status, number, string | null]>([
    // A status within 3 s of the last event does not override it.
    ["a lagging status right after an event", idle, 2000, "a"],
    ["a status exactly 3 s later", idle, EVENT_PRECEDENCE_MS, "a"],
    // Older than that, the status decides.
    ["an idle status after 3 s", idle, EVENT_PRECEDENCE_MS + 1, null],
    ["a status with another reciter running after 3 s", bRunning, 5000, "b"],
  ])("%s", (_, status, now, expected) => {
    const s = run(idle, [
      { type: "event", event: progress("a", "downloading", 42), now: 0 },
      { type: "status", status, now },
    ]);
    expect(s.job?.id ?? null).toBe(expected);
  });

  it("keeps the event's numbers when a late status still shows the same reciter downloading", () => {
    const s = run(idle, [
      { type: "event", event: progress("a", "downloading", 4000), now: 0 },
      { type: "status", status: aRunning, now: 10_000 },
    ]);
    expect(s.job).toMatchObject({ id: "a", done: 4000 });
  });

  it("a pending local start is shown at once and outlives statuses until the first event", () => {
    const row = aRunning.reciters[0];
    let s = run(idle, [{ type: "start", reciter: { ...row, downloading: false } }]);
    expect(s.job).toEqual({ id: "a", done: 100, total: 6230, surahs: 3, stopping: false, waiting: false });
    s = downloadJobTracker(s, { type: "status", status: idle, now: 99_999 });
    expect(s.job?.id).toBe("a");
    s = downloadJobTracker(s, { type: "event", event: progress("a", "downloading", 150), now: 100_000 });
    expect(s.pending).toBeNull();
    expect(s.job?.done).toBe(150);
  });

  it("a failed start forgets the pending start and its own job only", () => {
    const started = run(idle, [{ type: "start", reciter: idle.reciters[0] }]);
    const failed = downloadJobTracker(started, { type: "startFailed", id: "a" });
    expect(failed.pending).toBeNull();
    expect(failed.job).toBeNull();
    // Meanwhile another reciter's event took over: that job stays.
    const other = downloadJobTracker(started, { type: "event", event: progress("b", "downloading"), now: 0 });
    expect(downloadJobTracker(other, { type: "startFailed", id: "a" }).job?.id).toBe("b");
  });

  it("ignores payloads without a reciter", () => {
    const s = initialTracker(aRunning);
    expect(downloadJobTracker(s, { type: "event", event: { state: "failed" }, now: 0 })).toBe(s);
  });
});
