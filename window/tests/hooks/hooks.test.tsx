import { act, cleanup, render } from "@testing-library/preact";
import type { RefObject } from "preact";
import { afterEach, describe, expect, it } from "vitest";
import { useLatest } from "../../src/hooks/useLatest";
import { useMounted } from "../../src/hooks/useMounted";

afterEach(cleanup);

describe("useLatest", () => {
  it("holds the value of the latest drawing in the same ref", () => {
    const seen: RefObject<number>[] = [];
    function Probe({ n }: { n: number }) {
      seen.push(useLatest(n));
      return null;
    }
    const { rerender } = render(<Probe n={1} />);
    rerender(<Probe n={2} />);
    expect(seen[0]).toBe(seen[1]);
    expect(seen[0].current).toBe(2);
  });
});

describe("useMounted", () => {
  it("is true while the component is drawn and false once it is gone", () => {
    let mounted: RefObject<boolean> | null = null;
    function Probe() {
      mounted = useMounted();
      return <p />;
    }
    const { unmount } = render(<Probe />);
    expect(mounted!.current).toBe(true);
    // Effects and their clean-ups run after the drawing: act waits for them.
    act(() => unmount());
    expect(mounted!.current).toBe(false);
  });
});
