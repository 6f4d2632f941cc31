// The memorisation plan that runs over the recitation: started from the
// reader's form, told of every ayah the recitation moves to, and ended when
// the recitation leaves the range, when its queue ends or is replaced, or by
// the user.
import { createContext, type ComponentChildren } from "preact";
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from "preact/hooks";
import type { Ref } from "../quran/positions";
import {
  countRound,
  followPlan,
  NO_PLAN,
  planQueue,
  shownProgress,
  startPlan,
  type Plan,
  type PlanState,
  type Progress,
} from "./plan";
import type { QueueList } from "./queue";
import { useRecitation } from "./recitation";

export interface Repeat {
  /** The running plan (normalised), or null. */
  plan: Plan | null;
  /** Where the plan is, or null without a plan. */
  progress: Progress | null;
  /** Starts a plan; the caller plays `queue` from `first`. */
  start: (plan: Plan) => { first: Ref; queue: QueueList };
  /** Ends the plan; the recitation is left as it is. */
  stop: () => void;
  /** The recitation moved to `ayah`. */
  follow: (ayah: Ref) => void;
  /** The user's stop: the plan ends and the recitation goes on through the rest of the Qur'an. */
  stopAndContinue: () => void;
}

const nothing = () => undefined;

const RepeatContext = createContext<Repeat>({
  plan: null,
  progress: null,
  start: (plan) => ({ first: plan.from, queue: planQueue(plan) }),
  stop: nothing,
  follow: nothing,
  stopAndContinue: nothing,
});

export function useRepeat(): Repeat {
  return useContext(RepeatContext);
}

/** Holds the plan; it needs the recitation's provider around it. */
export function RepeatProvider({ children }: { children: ComponentChildren }) {
  const recitation = useRecitation();
  const { at, queueIndex, plain, onEnded, unplan } = recitation;
  const [state, setStateRaw] = useState<PlanState>(NO_PLAN);
  const current = useRef(state);
  const setState = useCallback((next: PlanState) => {
    if (next === current.current) return;
    current.current = next;
    setStateRaw(next);
  }, []);

  const start = useCallback(
    (input: Plan) => {
      const { state: started, first } = startPlan(input);
      setState(started);
      return { first, queue: planQueue(started.plan as Plan) };
    },
    [setState],
  );
  const stop = useCallback(() => setState(NO_PLAN), [setState]);
  const follow = useCallback((ayah: Ref) => setState(followPlan(current.current, ayah)), [setState]);
  const stopAndContinue = useCallback(() => {
    setState(NO_PLAN);
    unplan();
  }, [setState, unplan]);

  // The end of the queue ends the plan.
  useEffect(() => onEnded(stop), [onEnded, stop]);

  // Every new current ayah is told; one outside the range ends the plan, and so
  // does the recitation stopping altogether.
  useEffect(() => {
    if (at) follow(at);
    else stop();
  }, [at, follow, stop]);

  // A whole-Qur'an queue in place of the plan's (played from elsewhere) ends it.
  const wasPlain = useRef(plain);
  useEffect(() => {
    if (plain && !wasPlain.current) stop();
    wasPlain.current = plain;
  }, [plain, stop]);

  // An endless plan counts its rounds as the looping queue starts over.
  const lastIndex = useRef<number | null>(null);
  useEffect(() => {
    if (queueIndex !== null) {
      setState(countRound(current.current, lastIndex.current, queueIndex));
    }
    lastIndex.current = queueIndex;
  }, [queueIndex, setState]);

  const progress = shownProgress(state, plain ? null : queueIndex);
  const value = useMemo<Repeat>(
    () => ({ plan: state.plan, progress, start, stop, follow, stopAndContinue }),
    // The progress is a new object each time; its fields say whether it changed.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [state.plan, progress?.index, progress?.length, progress?.play, progress?.round, start, stop, follow, stopAndContinue],
  );
  return <RepeatContext.Provider value={value}>{children}</RepeatContext.Provider>;
}
