# The fuzz targets: one per parser of outside input. Each is built from <name>.cpp in this folder, and its seed
# corpus lives in corpus/<name>/.
set(DROVANE_FUZZ_TARGETS
  ItemFileFuzzer
  VaultHeaderFuzzer
  ManifestFuzzer
  KeySlotFuzzer
  DetailsJSONFuzzer
  NativeFramesFuzzer
  BridgeRequestFuzzer
  WebDAVListingFuzzer
  S3ListingFuzzer
  GitHubFuzzer
  OTPAuthFuzzer
  QRImageFuzzer
  UpdateFeedFuzzer
  AppVersionFuzzer
  URLFuzzer
  SyncStateFuzzer
  PreferencesFuzzer
  HostNameFuzzer
  WorkspaceListFuzzer
  MenuLooksFuzzer
  SyncConfigFuzzer)
