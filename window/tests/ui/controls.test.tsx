import { cleanup, fireEvent, render, screen } from "@testing-library/preact";
import { useState } from "preact/hooks";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button } from "../../src/ui/Button";
import { IconButton } from "../../src/ui/IconButton";
import { Segmented } from "../../src/ui/Segmented";
import { anySheetOpen, Sheet } from "../../src/ui/Sheet";
import { Switch } from "../../src/ui/Switch";
import { Toolbar, ToolHostProvider, type Tool } from "../../src/ui/Toolbar";

afterEach(cleanup);

describe("buttons", () => {
  it("gives an icon button its label as name and tooltip, and a plain button its tone", () => {
    render(
      <>
        <IconButton label="Close">x</IconButton>
        <Button tone="danger" disabled>
          Delete
        </Button>
      </>,
    );
    const icon = screen.getByRole("button", { name: "Close" });
    expect(icon.getAttribute("title")).toBe("Close");
    const danger = screen.getByRole("button", { name: "Delete" }) as HTMLButtonElement;
    expect(danger.disabled).toBe(true);
    expect(danger.className).toContain("text-danger");
  });
});

describe("Switch", () => {
  it("reports its checked state and flips it", () => {
    const onChange = vi.fn();
    render(<Switch label="Tajweed colours" hint="colours by rule" checked={false} onChange={onChange} />);
    const sw = screen.getByRole("switch", { name: /Tajweed colours/ });
    expect(sw.getAttribute("aria-checked")).toBe("false");
    expect(sw.getAttribute("aria-describedby")).toBeTruthy();
    fireEvent.click(sw);
    expect(onChange).toHaveBeenCalledWith(true);
  });
});

describe("Segmented", () => {
  function Theme() {
    const [value, setValue] = useState<"system" | "light" | "dark">("system");
    return (
      <Segmented
        label="Theme"
        value={value}
        onChange={setValue}
        options={[
          { value: "system", label: "System" },
          { value: "light", label: "Light" },
          { value: "dark", label: "Dark" },
        ]}
      />
    );
  }

  it("is a radio group that clicks and arrow keys move", () => {
    render(<Theme />);
    screen.getByRole("radiogroup", { name: "Theme" });
    const checked = () => screen.getAllByRole("radio").find((r) => r.getAttribute("aria-checked") === "true")?.textContent;
    expect(checked()).toBe("System");
    fireEvent.click(screen.getByRole("radio", { name: "Dark" }));
    expect(checked()).toBe("Dark");
    fireEvent.keyDown(screen.getByRole("radiogroup"), { key: "ArrowRight" });
    expect(checked()).toBe("System");
    fireEvent.keyDown(screen.getByRole("radiogroup"), { key: "ArrowLeft" });
    expect(checked()).toBe("Dark");
    // Only the chosen option is in the tab order.
    expect(screen.getAllByRole("radio").map((r) => r.tabIndex)).toEqual([-1, -1, 0]);
  });
});

describe("Sheet", () => {
  it("is open exactly while asked and closes by its button, the backdrop and Escape", () => {
    const onClose = vi.fn();
    const { rerender } = render(
      <Sheet open={false} title="Reading settings" onClose={onClose}>
        body
      </Sheet>,
    );
    expect(screen.queryByText("body")).toBeNull();
    expect(anySheetOpen()).toBe(false);
    rerender(
      <Sheet open title="Reading settings" onClose={onClose}>
        body
      </Sheet>,
    );
    expect(screen.getByText("body")).toBeTruthy();
    expect(anySheetOpen()).toBe(true);
    const dialog = document.querySelector("dialog")!;
    expect(dialog.getAttribute("aria-labelledby")).toBe(screen.getByRole("heading", { name: "Reading settings" }).id);
    fireEvent.click(screen.getByRole("button", { name: "Tutup" }));
    fireEvent.click(dialog);
    fireEvent(dialog, new Event("cancel", { cancelable: true }));
    expect(onClose).toHaveBeenCalledTimes(3);
    rerender(
      <Sheet open={false} title="Reading settings" onClose={onClose}>
        body
      </Sheet>,
    );
    expect(anySheetOpen()).toBe(false);
  });
});

describe("Toolbar", () => {
  const click = vi.fn();
  const tools: Tool[] = [
    { id: "a", label: "Play", icon: "▶", primary: true, active: false, onClick: click },
    { id: "b", label: "Tajweed", short: "Taj", icon: "T", active: true, onClick: click },
    { id: "c", label: "Loading", icon: "L", loading: true, onClick: click },
    { id: "d", label: "Disabled", icon: "D" },
    { id: "e", label: "Fifth", icon: "5", onClick: click },
  ];

  it("draws the first four tools inline with pressed and disabled states", () => {
    render(<Toolbar label="Reading navigation" tools={tools} />);
    const bar = screen.getByRole("toolbar", { name: "Reading navigation" });
    const buttons = bar.querySelectorAll("button");
    expect(buttons).toHaveLength(4);
    expect(screen.getByRole("button", { name: "Play" }).hasAttribute("aria-pressed")).toBe(false);
    expect(screen.getByRole("button", { name: "Tajweed" }).getAttribute("aria-pressed")).toBe("true");
    expect((screen.getByRole("button", { name: "Disabled" }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole("button", { name: "Loading" }).querySelector(".animate-spin")).toBeTruthy();
  });

  it("draws into the bar's host with short labels, and nowhere without a host", () => {
    const host = document.createElement("div");
    document.body.appendChild(host);
    const { unmount } = render(
      <ToolHostProvider value={{ host, placement: "bar", labels: true }}>
        <Toolbar label="Reading navigation" tools={tools} />
      </ToolHostProvider>,
    );
    expect(host.querySelectorAll("button")).toHaveLength(4);
    expect(host.textContent).toContain("Taj");
    unmount();
    render(
      <ToolHostProvider value={{ host: null, placement: "bar", labels: true }}>
        <Toolbar label="Reading navigation" tools={tools} />
      </ToolHostProvider>,
    );
    expect(screen.queryByRole("toolbar")).toBeNull();
    host.remove();
  });
});
