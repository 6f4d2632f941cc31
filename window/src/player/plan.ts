// Memorisation plans: a range of ayat, how often each ayah is heard in a row
// and how many rounds the range is heard. Pure: the queue a plan plays, the
// plan's own progress as the recitation moves, and the progress read off the
// player's position in the plan's queue.
import { globalAyah, nextAyah, type Ref } from "../quran/positions";
import type { QueueList } from "./queue";

export const PER_AYAH_CHOICES = [1, 2, 3, 5, 7, 10] as const;
export const ROUND_CHOICES = [1, 2, 3, 5, 10] as const;

/** Rounds: a count, or "endless" (the range loops until stopped). */
export type Rounds = number | "endless";

export interface Plan {
  from: Ref;
  to: Ref;
  perAyah: number;
  rounds: Rounds;
}

export interface Progress {
  /** 1-based position of the ayah in the range. */
  index: number;
  /** The number of ayat in the range. */
  length: number;
  /** 1-based play of the ayah within its repeats. */
  play: number;
  /** 1-based round. */
  round: number;
}

/** A running plan with its own counters, or none. */
export interface PlanState {
  plan: Plan | null;
  progress: Progress | null;
  play: number;
  round: number;
}

export const NO_PLAN: PlanState = { plan: null, progress: null, play: 1, round: 1 };

function order(ref: Ref): number {
  return globalAyah(ref.surah, ref.ayah);
}

/** To no earlier than From; repeat counts outside their lists become 1. */
export function normalisePlan(plan: Plan): Plan {
  const from = { surah: plan.from.surah, ayah: plan.from.ayah };
  const to = order(plan.to) < order(from) ? { ...from } : { surah: plan.to.surah, ayah: plan.to.ayah };
  const perAyah = (PER_AYAH_CHOICES as readonly number[]).includes(plan.perAyah) ? plan.perAyah : 1;
  const rounds: Rounds =
    plan.rounds === "endless" || (ROUND_CHOICES as readonly number[]).includes(plan.rounds) ? plan.rounds : 1;
  return { from, to, perAyah, rounds };
}

/** The ayat from `from` to `to`, both included, in mushaf order. */
export function rangeOf(plan: Plan): Ref[] {
  const refs: Ref[] = [];
  let at: Ref | null = plan.from;
  const last = order(plan.to);
  while (at && order(at) <= last) {
    refs.push(at);
    at = nextAyah(at.surah, at.ayah);
  }
  return refs;
}

/** The number of ayat in the plan's range. */
export function rangeLength(plan: Plan): number {
  return Math.max(1, order(plan.to) - order(plan.from) + 1);
}

/** Each ayah perAyah times in a row; the pass once with loop for endless rounds, else `rounds` times. */
export function planQueue(plan: Plan): QueueList {
  const pass: Ref[] = [];
  for (const ref of rangeOf(plan)) for (let i = 0; i < plan.perAyah; i++) pass.push(ref);
  if (plan.rounds === "endless") return { refs: pass, loop: true };
  const refs: Ref[] = [];
  for (let r = 0; r < plan.rounds; r++) refs.push(...pass);
  return { refs, loop: false };
}

/** Starts a plan: its normalised form at play 1 of round 1 on its first ayah. */
export function startPlan(input: Plan): { state: PlanState; first: Ref } {
  const plan = normalisePlan(input);
  return {
    state: { plan, play: 1, round: 1, progress: { index: 1, length: rangeLength(plan), play: 1, round: 1 } },
    first: plan.from,
  };
}

/**
 * The player moved to a new ayah: outside the range the plan stops; on any
 * ayah of the range but the first, the progress points at it, first play.
 */
export function followPlan(state: PlanState, ayah: Ref): PlanState {
  const { plan } = state;
  if (!plan) return state;
  if (ayah.surah === plan.from.surah && ayah.ayah === plan.from.ayah) return state;
  const at = order(ayah);
  const first = order(plan.from);
  if (at < first || at > order(plan.to)) return NO_PLAN;
  return {
    ...state,
    play: 1,
    progress: { index: at - first + 1, length: rangeLength(plan), play: 1, round: state.round },
  };
}

/**
 * The progress shown: read off the player's index in the plan's queue list
 * when it is known, else the plan's own. An endless plan's queue is a single
 * pass the core loops over, so its round is the plan's own counter.
 */
export function shownProgress(state: PlanState, queueIndex: number | null): Progress | null {
  const { plan } = state;
  if (!plan) return null;
  if (queueIndex === null) return state.progress;
  const n = rangeLength(plan);
  const r = Math.max(1, n * plan.perAyah);
  const i = queueIndex % r;
  return {
    index: Math.floor(i / plan.perAyah) + 1,
    length: n,
    play: (i % plan.perAyah) + 1,
    round: plan.rounds === "endless" ? state.round : Math.floor(queueIndex / r) + 1,
  };
}

/**
 * Counts the rounds of an endless plan: the player moving from the last entry
 * of the pass to the first is a new round, and back again (the previous
 * button) the round before.
 */
export function countRound(state: PlanState, before: number | null, after: number | null): PlanState {
  const { plan } = state;
  if (!plan || plan.rounds !== "endless" || before === null || after === null) return state;
  const last = rangeLength(plan) * plan.perAyah - 1;
  if (before === last && after === 0) return { ...state, round: state.round + 1 };
  if (last >= 2 && before === 0 && after === last && state.round > 1) return { ...state, round: state.round - 1 };
  return state;
}

/** One play of each ayah in one round: the plan only plays the range through. */
export function plainPlay(plan: Plan): boolean {
  return plan.perAyah === 1 && plan.rounds === 1;
}
