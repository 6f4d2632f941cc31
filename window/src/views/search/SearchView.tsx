// The search screen.
import { ScreenHeading } from "../Placeholder";

export function SearchView() {
  return (
    <section class="flex flex-col">
      <ScreenHeading id="search" />
    </section>
  );
}
