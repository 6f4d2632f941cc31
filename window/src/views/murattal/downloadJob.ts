// The running download as the recitation screen follows it: taken from the
// status, then kept up to date by the progress events, which take precedence
// over a status that may lag behind them.
import { useCallback, useEffect, useReducer } from "preact/hooks";
import type { ReciterRow, Status } from "../../api/types";
import { useEvent } from "../../api/useEvent";
import { totalOf } from "./reciters";

export interface DownloadJob {
  id: string;
  done: number;
  total: number;
  surahs: number;
  stopping: boolean;
  waiting: boolean;
}

export interface TrackerState {
  job: DownloadJob | null;
  /** The reciter whose download this window just started, until the first event. */
  pending: string | null;
  /** When the last "downloading" event came (ms), or null. */
  lastEventAt: number | null;
}

/** An "audio://progress" payload, as far as the screen reads it. */
export interface ProgressEvent {
  reciter?: unknown;
  state?: unknown;
  done?: unknown;
  total?: unknown;
  surahs?: unknown;
  waiting?: unknown;
}

export type TrackerAction =
  | { type: "status"; status: Status; now: number }
  | { type: "event"; event: ProgressEvent; now: number }
  | { type: "start"; reciter: ReciterRow }
  | { type: "startFailed"; id: string }
  | { type: "stopping" };

/** A status younger than this much after the last event does not override it. */
export const EVENT_PRECEDENCE_MS = 3000;

function jobOf(r: ReciterRow): DownloadJob {
  return { id: r.id, done: r.files, total: totalOf(r), surahs: r.surahs, stopping: false, waiting: false };
}

export function jobFromStatus(status: Status): DownloadJob | null {
  const r = (status.reciters ?? []).find((x) => x.downloading);
  return r ? jobOf(r) : null;
}

export function initialTracker(status: Status): TrackerState {
  return { job: jobFromStatus(status), pending: null, lastEventAt: null };
}

const count = (v: unknown): number => (typeof v === "number" && Number.isFinite(v) && v >= 0 ? v : 0);

export function downloadJobTracker(state: TrackerState, action: TrackerAction): TrackerState {
  switch (action.type) {
    case "event": {
      const e = action.event;
      if (typeof e.reciter !== "string") return state;
      if (e.state !== "downloading") return { job: null, pending: null, lastEventAt: null };
      const job: DownloadJob = {
        id: e.reciter,
        done: count(e.done),
        total: count(e.total),
        surahs: count(e.surahs),
        waiting: e.waiting === true,
        stopping: state.job?.id === e.reciter ? state.job.stopping : false,
      };
      return { job, pending: null, lastEventAt: action.now };
    }
    case "status": {
      if (state.pending !== null) return state;
      if (state.lastEventAt !== null && action.now - state.lastEventAt <= EVENT_PRECEDENCE_MS) return state;
      const current = state.job;
      if (current && (action.status.reciters ?? []).some((r) => r.id === current.id && r.downloading)) return state;
      const job = jobFromStatus(action.status);
      return job === null && current === null ? state : { ...state, job };
    }
    case "start":
      return { ...state, pending: action.reciter.id, job: jobOf(action.reciter) };
    case "startFailed":
      return {
        ...state,
        pending: state.pending === action.id ? null : state.pending,
        job: state.job?.id === action.id ? null : state.job,
      };
    case "stopping":
      return state.job ? { ...state, job: { ...state.job, stopping: true } } : state;
  }
}

export interface DownloadJobControl {
  job: DownloadJob | null;
  start: (reciter: ReciterRow) => void;
  startFailed: (id: string) => void;
  stopping: () => void;
}

/**
 * Follows the download job for a view. The status refresh after a job ends
 * (its last event) is the root component's, which listens to the same events.
 */
export function useDownloadJob(status: Status): DownloadJobControl {
  const [state, dispatch] = useReducer(downloadJobTracker, status, initialTracker);
  useEffect(() => dispatch({ type: "status", status, now: Date.now() }), [status]);
  useEvent<ProgressEvent>("audio://progress", (event) => {
    if (event && typeof event === "object") dispatch({ type: "event", event, now: Date.now() });
  });
  const start = useCallback((reciter: ReciterRow) => dispatch({ type: "start", reciter }), []);
  const startFailed = useCallback((id: string) => dispatch({ type: "startFailed", id }), []);
  const stopping = useCallback(() => dispatch({ type: "stopping" }), []);
  return { job: state.job, start, startFailed, stopping };
}
