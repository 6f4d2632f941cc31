import { formatters } from "../format";
import type { Catalogue } from "./types";

const { plural } = formatters("zh-Hans");

export const zhHans: Catalogue = {
  common: {
    loading: "正在加载…",
    retry: "重试",
  },
  setup: {
    steps: {
      text: "正在安装古兰经经文",
      tajweed: "正在标注泰吉威德诵读规则",
      translation: "正在安装译文和搜索索引",
      stems: "正在准备词根搜索",
      mushaf: "正在安装 606 个字体和 604 页经本",
      done: "完成",
    },
  },
  reader: {
    ayatCount: (n) => plural(n, { other: "#节" }),
  },
  settings: {
    language: "语言",
    importing: "正在安装此语言的译文",
  },
  about: {
    sources: "来源和许可",
  },
  errors: {
    database: (detail) => `数据库错误：${detail}`,
    io: (detail) => `文件错误：${detail}`,
    download: (detail) => `下载失败：${detail}`,
    network: (detail) => `网络连接已断开：${detail}`,
    invalid: (detail) => `错误：${detail}`,
    bundle_missing: (detail) => `应用程序包中缺少一个数据文件：${detail}`,
    bundle_mismatch: (detail) => `文件与预期不符：${detail}`,
    unknown_reciter: (detail) => `未知的诵读者：${detail}`,
    download_busy: () => "另一个下载正在进行。",
    download_stopped: () => "下载已停止。",
    download_interrupted: () => "下载被中断。",
    stop_download_first: () => "请先停止下载。",
    not_downloaded: (detail) => `此节尚未下载（${detail}）。`,
    not_mp3: (detail) => `不是 MP3 文件：${detail}`,
    too_large: (detail) => `超出允许的大小：${detail}`,
    write_interrupted: () => "文件写入被中断。",
    no_timing: (detail) => `来源没有此诵读者第 ${detail} 章的经节时间；请为此章选择其他诵读者。`,
    bad_timing: (detail) => `来源的经节时间与经本不符：${detail}`,
    no_playable_timing: () => "无法播放此诵读者的诵读：没有可用的经节时间。",
    unplayable: () => "无法播放该音频文件。",
    other: (detail) => detail,
  },
};
