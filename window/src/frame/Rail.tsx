// The side rail of the rail layout: mark, screens, About, collapse.
import { ChevronsLeft, ChevronsRight } from "lucide-preact";
import { useLanguage } from "../i18n/context";
import { AppMark } from "./AppMark";
import { SCREEN_ICONS, type Screen } from "./screens";

export interface RailProps {
  screen: Screen;
  onScreen: (screen: Screen) => void;
  expanded: boolean;
  onExpanded: (expanded: boolean) => void;
  version: string;
}

function RailButton({ id, screen, expanded, onScreen }: { id: Screen; screen: Screen; expanded: boolean; onScreen: (s: Screen) => void }) {
  const { t } = useLanguage();
  const Icon = SCREEN_ICONS[id];
  const { label, hint } = t.nav[id];
  const current = id === screen;
  return (
    <button
      type="button"
      onClick={() => onScreen(id)}
      aria-current={current ? "page" : undefined}
      aria-label={expanded ? undefined : label}
      title={`${label} · ${hint}`}
      class={`flex w-full items-center gap-3 rounded-xl text-start transition ${expanded ? "px-3 py-2" : "justify-center py-2.5"} ${
        current ? "bg-action-soft text-action" : "text-ink hover:bg-sunken"
      }`}
    >
      <Icon size={20} aria-hidden="true" class="shrink-0" />
      {expanded && (
        <span class="flex min-w-0 flex-col">
          <span class="truncate font-medium">{label}</span>
          <span class={`text-xs leading-snug ${current ? "text-action" : "text-muted"}`}>{hint}</span>
        </span>
      )}
    </button>
  );
}

export function Rail({ screen, onScreen, expanded, onExpanded, version }: RailProps) {
  const { t } = useLanguage();
  const toggle = expanded ? t.nav.collapse : t.nav.expand;
  const Chevrons = expanded ? ChevronsLeft : ChevronsRight;
  return (
    <nav
      aria-label={t.nav.main}
      class={`flex h-full shrink-0 flex-col gap-1 border-e border-line bg-surface p-2 transition-[width] ${expanded ? "w-52" : "w-14"}`}
    >
      <div class={`mb-2 flex items-center gap-2 py-1 ${expanded ? "px-2" : "justify-center"}`} title={`Lumara v${version}`}>
        <AppMark size={32} />
        {expanded && (
          <span class="flex min-w-0 flex-col leading-tight">
            <span class="font-semibold">Lumara</span>
            <span class="text-xs text-muted">v{version}</span>
          </span>
        )}
      </div>
      {(["read", "search", "history", "murattal"] as const).map((id) => (
        <RailButton key={id} id={id} screen={screen} expanded={expanded} onScreen={onScreen} />
      ))}
      <div class="flex-1" />
      <RailButton id="about" screen={screen} expanded={expanded} onScreen={onScreen} />
      <button
        type="button"
        onClick={() => onExpanded(!expanded)}
        aria-label={toggle}
        title={toggle}
        aria-expanded={expanded}
        class={`flex w-full items-center gap-3 rounded-xl py-2.5 text-muted hover:bg-sunken hover:text-ink ${expanded ? "px-3" : "justify-center"}`}
      >
        <Chevrons size={20} aria-hidden="true" class="shrink-0 rtl:-scale-x-100" />
        {expanded && <span class="truncate text-sm">{toggle}</span>}
      </button>
    </nav>
  );
}
