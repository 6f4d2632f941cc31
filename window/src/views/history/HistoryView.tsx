// The history screen.
import { ScreenHeading } from "../Placeholder";

export function HistoryView() {
  return (
    <section class="flex flex-col">
      <ScreenHeading id="history" />
    </section>
  );
}
