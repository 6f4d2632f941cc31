import { formatters } from "../format";
import type { Catalogue } from "./types";

const { plural } = formatters("fr");

// French puts a no-break space (U+00A0) before a colon and, in counts of ayat
// and files, between the number and the noun.
const NBSP = "\u00a0";

export const fr: Catalogue = {
  common: {
    loading: "Chargement…",
    retry: "Réessayer",
  },
  setup: {
    steps: {
      text: "installation du texte du Coran",
      tajweed: "mise en correspondance du tajwid",
      translation: "installation de la traduction et de l’index de recherche",
      stems: "préparation de la recherche par racine",
      mushaf: "installation de 606 polices et de 604 pages du mushaf",
      done: "terminé",
    },
  },
  reader: {
    ayatCount: (n) => plural(n, { one: `#${NBSP}verset`, other: `#${NBSP}versets` }),
  },
  settings: {
    language: "Langue",
    importing: "Installation de la traduction de cette langue",
  },
  about: {
    sources: "Sources et licences",
  },
  errors: {
    database: (detail) => `Erreur de base de données${NBSP}: ${detail}`,
    io: (detail) => `Erreur de fichier${NBSP}: ${detail}`,
    download: (detail) => `Échec du téléchargement${NBSP}: ${detail}`,
    network: (detail) => `La connexion Internet a été perdue${NBSP}: ${detail}`,
    invalid: (detail) => `Erreur${NBSP}: ${detail}`,
    bundle_missing: (detail) => `Un fichier de données manque dans le paquet de l’application${NBSP}: ${detail}`,
    bundle_mismatch: (detail) => `Un fichier n’est pas celui attendu${NBSP}: ${detail}`,
    unknown_reciter: (detail) => `Récitateur inconnu${NBSP}: ${detail}`,
    download_busy: () => "Un autre téléchargement est en cours.",
    download_stopped: () => "Téléchargement arrêté.",
    download_interrupted: () => "Le téléchargement a été interrompu.",
    stop_download_first: () => "Arrêtez d’abord le téléchargement.",
    not_downloaded: (detail) => `Ce verset n’a pas encore été téléchargé (${detail}).`,
    not_mp3: (detail) => `Ce n’est pas un fichier MP3${NBSP}: ${detail}`,
    too_large: (detail) => `Plus grand que permis${NBSP}: ${detail}`,
    write_interrupted: () => "L’écriture du fichier a été interrompue.",
    no_timing: (detail) =>
      `La source n’a pas le minutage des versets de la sourate ${detail} pour ce récitateur. Choisissez un autre récitateur pour cette sourate.`,
    bad_timing: (detail) => `Le minutage des versets de la source ne correspond pas au mushaf${NBSP}: ${detail}`,
    no_playable_timing: () => `Ce récitateur ne peut pas être lu${NBSP}: aucun minutage de versets utilisable.`,
    unplayable: () => "Le fichier audio ne peut pas être lu.",
    other: (detail) => detail,
  },
};
