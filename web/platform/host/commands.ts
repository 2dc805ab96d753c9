// The host's command and event names, one constant each. The host registers
// the same names in its command table (src/<area>/); commands.test.ts reads
// those registrations and fails when the two lists drift apart.

export const HostCommand = {
  bulkUpload: 'bulk_upload',
  kvGet: 'kv_get',
  kvSet: 'kv_set',
  kvRemove: 'kv_remove',
  kvList: 'kv_list',
  engineStart: 'pikafish_start',
  engineStop: 'pikafish_stop',
  engineSend: 'pikafish_send',
  engineSetNetworkPath: 'pikafish_set_network_path',
  engineEnsureNetwork: 'pikafish_ensure_nnue',
  httpGetBytes: 'http_get_bytes',
  httpJson: 'http_json',
  recognizeBoard: 'recognize_xiangqi_board',
  recognitionEnsureModels: 'recognition_ensure_models',
  recognitionModelsCached: 'recognition_models_cached',
  recognitionReadImage: 'recognition_read_image',
  recognitionStageImage: 'recognition_stage_image',
  recognitionPasteClipboardImage: 'recognition_paste_clipboard_image',
  recognitionReleaseImages: 'recognition_release_images',
  recognitionSaveCroppedImage: 'recognition_save_cropped_image',
  dialogPickImportFiles: 'dialog_pick_import_files',
  dialogReadPickedFile: 'dialog_read_picked_file',
} as const;

export type HostCommandName = (typeof HostCommand)[keyof typeof HostCommand];

export const HostEvent = {
  engineOutput: 'pikafish:output',
  engineError: 'pikafish:error',
  engineNetworkProgress: 'pikafish:nnue-progress',
  recognitionModelProgress: 'recognition:model-progress',
} as const;

export type HostEventName = (typeof HostEvent)[keyof typeof HostEvent];
