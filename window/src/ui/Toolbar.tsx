// A view's tools: drawn inline in the view's header (rail layout) or into the
// bottom bar's host element (bar layout).
import type { ComponentChildren } from "preact";
import { createContext } from "preact";
import { createPortal } from "preact/compat";
import { useContext } from "preact/hooks";
import { LoaderCircle } from "lucide-preact";
import { IconButton } from "./IconButton";

export interface Tool {
  id: string;
  label: string;
  /** A shorter label for the bar. */
  short?: string;
  icon: ComponentChildren;
  active?: boolean;
  primary?: boolean;
  loading?: boolean;
  /** Absent: the tool is disabled. */
  onClick?: () => void;
}

export interface ToolHost {
  /** The bar's element that receives the tools, or null (no bar, or its home row). */
  host: HTMLElement | null;
  placement: "inline" | "bar";
  labels: boolean;
}

const ToolHostContext = createContext<ToolHost>({ host: null, placement: "inline", labels: false });

export const ToolHostProvider = ToolHostContext.Provider;

export function useToolHost(): ToolHost {
  return useContext(ToolHostContext);
}

/** Only this many tools are shown. */
export const MAX_TOOLS = 4;

function pressed(tool: Tool): boolean | undefined {
  return tool.active !== undefined && !tool.primary ? tool.active : undefined;
}

function ToolIcon({ tool }: { tool: Tool }) {
  return tool.loading ? <LoaderCircle size={20} class="animate-spin" aria-hidden="true" /> : <>{tool.icon}</>;
}

export function Toolbar({ label, tools }: { label: string; tools: Tool[] }) {
  const { host, placement, labels } = useToolHost();
  const shown = tools.slice(0, MAX_TOOLS);
  if (placement === "inline") {
    return (
      <div role="toolbar" aria-label={label} class="flex items-center gap-1">
        {shown.map((tool) => (
          <IconButton
            key={tool.id}
            label={tool.label}
            active={tool.primary}
            soft={tool.active && !tool.primary}
            aria-pressed={pressed(tool)}
            aria-busy={tool.loading || undefined}
            disabled={!tool.onClick}
            onClick={tool.onClick}
          >
            <ToolIcon tool={tool} />
          </IconButton>
        ))}
      </div>
    );
  }
  if (!host) return null;
  return createPortal(
    <div role="toolbar" aria-label={label} class="flex h-full w-full items-stretch">
      {shown.map((tool) => (
        <button
          key={tool.id}
          type="button"
          aria-label={tool.label}
          title={tool.label}
          aria-pressed={pressed(tool)}
          aria-busy={tool.loading || undefined}
          disabled={!tool.onClick}
          onClick={tool.onClick}
          class="flex min-w-0 flex-1 flex-col items-center justify-center gap-0.5 rounded-lg px-1 text-ink hover:bg-sunken disabled:opacity-50"
        >
          <span
            class={`inline-flex size-8 shrink-0 items-center justify-center rounded-full ${
              tool.primary ? "bg-action text-on-action" : tool.active ? "bg-action-soft text-action" : ""
            }`}
          >
            <ToolIcon tool={tool} />
          </span>
          {labels && <span class="max-w-full truncate text-[0.6875rem] leading-tight">{tool.short ?? tool.label}</span>}
        </button>
      ))}
    </div>,
    host,
  );
}
