// The shape every catalogue has. Each language fills exactly these leaves.
import type { ErrorMessages } from "../../api/errors";

export const SETUP_STEPS = ["text", "tajweed", "translation", "stems", "mushaf", "done"] as const;
export type SetupStep = (typeof SETUP_STEPS)[number];

export interface Catalogue {
  common: {
    loading: string;
    retry: string;
  };
  setup: {
    steps: Record<SetupStep, string>;
  };
  reader: {
    ayatCount: (n: number) => string;
  };
  settings: {
    language: string;
    importing: string;
  };
  about: {
    sources: string;
  };
  errors: ErrorMessages;
}
