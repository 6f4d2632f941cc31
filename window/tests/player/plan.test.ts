import { describe, expect, it } from "vitest";
import {
  countRound,
  followPlan,
  normalisePlan,
  NO_PLAN,
  planQueue,
  shownProgress,
  startPlan,
  type Plan,
  type PlanState,
} from "../../src/player/plan";
import { expand } from "../../src/player/queue";

const ref = (surah: number, ayah: number) => ({ surah, ayah });
const plan = (over: Partial<Plan> = {}): Plan => ({ from: ref(2, 1), to: ref(2, 2), perAyah: 2, rounds: 2, ...over });
const items = (p: Plan) => expand(planQueue(normalisePlan(p))).items.map((i) => (i.intro ? `intro ${i.surah}` : `${i.surah}:${i.ayah}`));

describe("plan queue", () => {
  it("repeats each ayah with its intro, then the range for every round", () => {
    const pass = ["intro 2", "2:1", "intro 2", "2:1", "2:2", "2:2"];
    expect(items(plan())).toEqual([...pass, ...pass]);
    expect(planQueue(plan()).loop).toBe(false);
  });

  it("sends an endless plan as one pass that loops", () => {
    const q = planQueue(plan({ from: ref(2, 3), to: ref(2, 4), perAyah: 1, rounds: "endless" }));
    expect(q).toEqual({ refs: [ref(2, 3), ref(2, 4)], loop: true });
  });

  it("walks across a surah's end", () => {
    expect(items(plan({ from: ref(1, 6), to: ref(2, 1), perAyah: 1, rounds: 1 }))).toEqual(["1:6", "1:7", "intro 2", "2:1"]);
  });

  it("never puts an intro before 9:1", () => {
    expect(items(plan({ from: ref(8, 75), to: ref(9, 1), perAyah: 2, rounds: 1 }))).toEqual(["8:75", "8:75", "9:1", "9:1"]);
  });

  it("goes no further than 114:6", () => {
    expect(planQueue(plan({ from: ref(114, 5), to: ref(114, 6), perAyah: 1, rounds: 1 })).refs).toEqual([ref(114, 5), ref(114, 6)]);
  });
});

describe("plan normalisation", () => {
  it.each<[string, Partial<Plan>, Partial<Plan>]>([
    ["To before From plays From alone", { from: ref(2, 5), to: ref(2, 3) }, { to: ref(2, 5) }],
    ["To in an earlier surah", { from: ref(3, 1), to: ref(2, 286) }, { to: ref(3, 1) }],
    ["perAyah outside the list", { perAyah: 4 }, { perAyah: 1 }],
    ["perAyah zero", { perAyah: 0 }, { perAyah: 1 }],
    ["rounds outside the list", { rounds: 4 }, { rounds: 1 }],
    ["rounds negative", { rounds: -1 }, { rounds: 1 }],
    ["endless kept", { rounds: "endless" }, { rounds: "endless" }],
    ["listed values kept", { perAyah: 10, rounds: 10 }, { perAyah: 10, rounds: 10 }],
  ])("%s", (_, input, expected) => {
    expect(normalisePlan(plan(input))).toMatchObject(expected);
  });

  it("a single-ayah plan plays From only", () => {
    expect(items(plan({ from: ref(2, 5), to: ref(2, 3), perAyah: 1, rounds: 1 }))).toEqual(["2:5"]);
  });
});

describe("plan start and follow", () => {
  const started = () => startPlan(plan({ from: ref(2, 3), to: ref(2, 6), perAyah: 3, rounds: "endless" }));

  it("starts at the first ayah, play 1 of round 1", () => {
    const { state, first } = started();
    expect(first).toEqual(ref(2, 3));
    expect(state.progress).toEqual({ index: 1, length: 4, play: 1, round: 1 });
  });

  it("returns the normalised plan", () => {
    const { state, first } = startPlan(plan({ from: ref(2, 5), to: ref(2, 1), perAyah: 4 }));
    expect(first).toEqual(ref(2, 5));
    expect(state.plan).toMatchObject({ to: ref(2, 5), perAyah: 1 });
    expect(state.progress?.length).toBe(1);
  });

  it.each<[string, [number, number], PlanState["progress"] | "stopped" | "same"]>([
    ["the first ayah changes nothing", [2, 3], "same"],
    ["an ayah inside moves the progress", [2, 5], { index: 3, length: 4, play: 1, round: 1 }],
    ["the last ayah is inside", [2, 6], { index: 4, length: 4, play: 1, round: 1 }],
    ["after the range stops the plan", [2, 7], "stopped"],
    ["before the range stops the plan", [2, 2], "stopped"],
    ["another surah stops the plan", [3, 4], "stopped"],
  ])("%s", (_, [surah, ayah], expected) => {
    const { state } = started();
    const next = followPlan(state, ref(surah, ayah));
    if (expected === "same") expect(next).toBe(state);
    else if (expected === "stopped") expect(next).toEqual(NO_PLAN);
    else expect(next.progress).toEqual(expected);
  });

  it("does nothing without a plan", () => {
    expect(followPlan(NO_PLAN, ref(2, 2))).toBe(NO_PLAN);
  });
});

describe("progress from the queue index", () => {
  const { state } = startPlan(plan());

  it("shows the plan's own progress before the first report", () => {
    expect(shownProgress(state, null)).toEqual({ index: 1, length: 2, play: 1, round: 1 });
    expect(shownProgress(NO_PLAN, 3)).toBeNull();
  });

  it("reads the second play of 2:1 in round 2 off the queue", () => {
    const { items: queued, origins } = expand(planQueue(state.plan!));
    // intro, 2:1, intro, 2:1, 2:2, 2:2, intro, 2:1, intro, 2:1 ...
    const at = 9;
    expect(queued[at]).toEqual({ surah: 2, ayah: 1, intro: false });
    expect(shownProgress(state, origins[at])).toEqual({ index: 1, length: 2, play: 2, round: 2 });
    // Its intro shows the same progress.
    expect(shownProgress(state, origins[at - 1])).toEqual({ index: 1, length: 2, play: 2, round: 2 });
  });

  it.each([
    [0, { index: 1, play: 1, round: 1 }],
    [1, { index: 1, play: 2, round: 1 }],
    [2, { index: 2, play: 1, round: 1 }],
    [3, { index: 2, play: 2, round: 1 }],
    [4, { index: 1, play: 1, round: 2 }],
    [7, { index: 2, play: 2, round: 2 }],
  ])("queue entry %i", (queueIndex, expected) => {
    expect(shownProgress(state, queueIndex)).toEqual({ length: 2, ...expected });
  });

  it("counts the rounds of an endless plan as the pass starts over", () => {
    let s = startPlan(plan({ rounds: "endless" })).state;
    // Pass of four entries: 2:1, 2:1, 2:2, 2:2.
    s = countRound(s, 2, 3);
    expect(s.round).toBe(1);
    s = countRound(s, 3, 0);
    expect(shownProgress(s, 0)).toEqual({ index: 1, length: 2, play: 1, round: 2 });
    s = countRound(s, 0, 3);
    expect(shownProgress(s, 3)?.round).toBe(1);
    expect(countRound(s, 0, 3).round).toBe(1);
    // In a pass of two entries every step from the first to the second is a step on.
    const two = startPlan(plan({ perAyah: 1, rounds: "endless" })).state;
    expect(countRound(countRound(two, 1, 0), 0, 1).round).toBe(2);
    // A counted plan reads its round off the queue alone.
    const counted = startPlan(plan()).state;
    expect(countRound(counted, 3, 0)).toBe(counted);
  });
});
