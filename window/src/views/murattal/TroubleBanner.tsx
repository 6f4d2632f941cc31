// Why a download stopped, in plain words by kind of trouble, with a way to
// resume it; or a local error of this screen, with only a close button.
import { CircleAlert, HardDrive, RotateCw, ServerCrash, WifiOff } from "lucide-preact";
import { errorMessage, type AppError } from "../../api/errors";
import type { DownloadFailure, ReciterRow } from "../../api/types";
import { useLanguage } from "../../i18n/context";
import { Button } from "../../ui/Button";
import { troubleCategory, type TroubleCategory } from "./reciters";

const ICONS: Record<TroubleCategory, typeof WifiOff> = {
  network: WifiOff,
  server: ServerCrash,
  storage: HardDrive,
  other: CircleAlert,
};

export type TroubleBannerProps =
  | { failure: DownloadFailure; reciter: ReciterRow; onResume: () => void; onDismiss: () => void }
  | { error: AppError; onDismiss: () => void };

export function TroubleBanner(props: TroubleBannerProps) {
  const { t } = useLanguage();
  const tt = t.murattal.trouble;
  let icon: TroubleCategory = "other";
  let title = tt.failed;
  let body: string;
  let kept = false;
  let resume: { label: string; onClick: () => void } | null = null;
  let detail: string | null = null;
  if ("failure" in props) {
    const { failure, reciter } = props;
    icon = troubleCategory(failure.code);
    title = tt[icon].title;
    body = icon === "server" ? tt.server.body(reciter.name, reciter.host.name) : tt[icon].body(reciter.name);
    // A complete recitation has nothing to resume: neither the button nor the
    // promise to continue is shown for it.
    if (!reciter.installed) {
      kept = reciter.on_disk > 0;
      resume = { label: kept ? t.murattal.resume : tt.retry, onClick: props.onResume };
    }
    detail = failure.detail;
  } else {
    body = errorMessage(t.errors, props.error);
  }
  const Icon = ICONS[icon];
  return (
    <div role="alert" data-trouble={icon} class="flex gap-3 rounded-xl border border-partial bg-partial/10 p-4">
      <Icon size={22} aria-hidden="true" class="mt-0.5 shrink-0 text-partial" />
      <div class="flex min-w-0 flex-1 flex-col gap-2">
        <p class="font-semibold">{title}</p>
        <p class="text-sm">{body}</p>
        {kept && <p class="text-sm">{tt.kept}</p>}
        <div class="flex flex-wrap gap-2">
          {resume && (
            <Button tone="primary" data-action="resume" onClick={resume.onClick}>
              <RotateCw size={18} aria-hidden="true" />
              {resume.label}
            </Button>
          )}
          <Button tone="ghost" onClick={props.onDismiss}>
            {tt.dismiss}
          </Button>
        </div>
        {detail !== null && (
          <details class="text-sm">
            <summary class="cursor-pointer rounded text-muted">{tt.details}</summary>
            <p class="mt-1 font-mono text-xs break-all whitespace-pre-wrap">{detail}</p>
          </details>
        )}
      </div>
    </div>
  );
}
