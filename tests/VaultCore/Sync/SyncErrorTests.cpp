/*
 * Checks SyncError's user-facing sentences, its equality and its accessors. The first test builds
 * one error from each factory and expects what() and errorDescription() to give the same fixed
 * text, so the two must stay in step whenever a message is reworded. Folder errors turn an errno
 * into a phrase or take an explicit reason in its place, and folderNotMounted varies its sentence
 * with the mount point and an optional parent. The equality test shows that errors compare by kind
 * and by payload. The last test reads kind, status and text back and keeps the quick busy kind
 * apart from folderBusy.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "Sync/SyncError.h"

using namespace drovane;

// Each case pairs one factory call with the whole sentence it must produce, including its final
// punctuation, so a change of wording must be made in both places.
TEST(SyncError, EveryCaseDescribesItselfWithItsFixedText) {
    struct Case {
        SyncError error;
        const char* text;
    };
    // Remote errors print any status as given, 0 and -1 included. For folder errors, EACCES and
    // EPERM share one phrase, EIO comes out as "Input/output error", and an explicit third
    // argument replaces the errno's phrase, as with ENOTDIR. folderNotMounted leaves out the "is
    // on X," clause when the folder is itself the mount point, and a third argument adds the
    // sentence about folders below that path.
    const Case cases[] = {
        {SyncError::conflict("manifest.vman"),
         "The vault kept changing, on this computer or another, while the sync ran; it will try again at the next "
         "sync."},
        {SyncError::busy("manifest.vman"), "Waiting for another device to finish writing manifest.vman."},
        {SyncError::notFound("vault.vhdr"), "vault.vhdr is missing on the remote."},
        {SyncError::network("timed out"), "Network error: timed out"},
        {SyncError::remote(0, "odd answer"), "Remote error 0: odd answer"},
        {SyncError::remote(-1, "x"), "Remote error -1: x"},
        {SyncError::remote(503, "Service Unavailable"), "Remote error 503: Service Unavailable"},
        {SyncError::unauthorized(), "The remote rejected the credentials. Sign in again."},
        {SyncError::notConfigured(), "No remote configured."},
        {SyncError::missingToken(), "No GitHub token is saved on this computer. Paste it in Settings \u2192 Sync."},
        {SyncError::folder("/media/usb/Vault", EROFS),
         "Cannot write to the sync folder /media/usb/Vault: it is read-only."},
        {SyncError::folder("/srv/Vault", EACCES), "Cannot write to the sync folder /srv/Vault: permission denied."},
        {SyncError::folder("/srv/Vault", EPERM), "Cannot write to the sync folder /srv/Vault: permission denied."},
        {SyncError::folder("/srv/Vault", ENOSPC), "Cannot write to the sync folder /srv/Vault: the disk is full."},
        {SyncError::folder("/srv/Vault", ENOENT), "Cannot write to the sync folder /srv/Vault: it is no longer there."},
        {SyncError::folder("/srv/Vault", EIO), "Cannot write to the sync folder /srv/Vault: Input/output error."},
        {SyncError::folder("/srv/notes", ENOTDIR, "it is a file, not a folder"),
         "Cannot write to the sync folder /srv/notes: it is a file, not a folder."},
        {SyncError::unreadableFolder("/srv/Vault", EACCES),
         "Cannot read the sync folder /srv/Vault: permission denied."},
        {SyncError::unreadableFolder("/media/usb/Vault", ENOENT),
         "Cannot read the sync folder /media/usb/Vault: it is no longer there."},
        {SyncError::unreadableFolder("/srv/Vault", EIO), "Cannot read the sync folder /srv/Vault: Input/output error."},
        {SyncError::folderBusy("/mnt/share/Vault"),
         "Another computer or program is writing to the sync folder /mnt/share/Vault; the sync will try again."},
        {SyncError::folderNotMounted("/mnt/nas/Vault", "/mnt/nas"),
         "The sync folder /mnt/nas/Vault is on /mnt/nas, a mount point with nothing mounted on it: its drive or "
         "network share is not there. Nothing was uploaded. Mount it, then sync again."},
        {SyncError::folderNotMounted("/mnt/nas", "/mnt/nas"),
         "The sync folder /mnt/nas is a mount point with nothing mounted on it: its drive or network share is not "
         "there. Nothing was uploaded. Mount it, then sync again."},
        {SyncError::folderNotMounted("/media/usb/vaults/work", "/media/usb", "/media"),
         "The sync folder /media/usb/vaults/work is on /media/usb, a mount point with nothing mounted on it: its drive "
         "or network share is not there. Nothing was uploaded. Mount it, then sync again. Below /media, only folders "
         "on a mounted drive are synced: to sync to this computer's own disk, choose a folder outside /media."},
        {SyncError::folderNotMounted("/run/media/alice/Vault", "/run/media/alice/Vault", "/run/media"),
         "The sync folder /run/media/alice/Vault is a mount point with nothing mounted on it: its drive or network "
         "share is not there. Nothing was uploaded. Mount it, then sync again. Below /run/media, only folders on a "
         "mounted drive are synced: to sync to this computer's own disk, choose a folder outside /run/media."},
        {SyncError::folderEmpty("/mnt/nas/Vault"),
         "The sync folder /mnt/nas/Vault is empty, though this computer synced a vault there. If it is on a drive or "
         "network share, check that it is mounted. Nothing was uploaded."},
    };
    // EXPECT_STREQ compares the characters of what() rather than its pointer, and both accessors
    // are checked against the same text.
    for (const auto& c : cases) {
        EXPECT_STREQ(c.error.what(), c.text);
        EXPECT_EQ(c.error.errorDescription(), c.text);
    }
}

// Two errors are equal only with the same kind and the same payload. The same text under a
// different kind, or the same kind with a different status, path or errno, is unequal.
TEST(SyncError, EqualityComparesCaseAndPayload) {
    EXPECT_EQ(SyncError::unauthorized(), SyncError::unauthorized());
    EXPECT_EQ(SyncError::conflict("a"), SyncError::conflict("a"));
    EXPECT_FALSE(SyncError::conflict("a") == SyncError::conflict("b"));
    EXPECT_FALSE(SyncError::conflict("a") == SyncError::notFound("a"));
    EXPECT_FALSE(SyncError::network("a") == SyncError::remote(0, "a"));
    EXPECT_FALSE(SyncError::remote(404, "a") == SyncError::remote(410, "a"));
    EXPECT_FALSE(SyncError::notConfigured() == SyncError::missingToken());
    EXPECT_EQ(SyncError::folder("/v", EROFS), SyncError::folder("/v", EROFS));
    EXPECT_FALSE(SyncError::folder("/v", EROFS) == SyncError::folder("/v", EACCES));
    EXPECT_FALSE(SyncError::folder("/v", EROFS) == SyncError::folder("/w", EROFS));
    // An explicit reason that matches the phrase EROFS already gives leaves the error equal to one
    // without it. An explicit reason on ENOTDIR makes the two errors differ.
    EXPECT_EQ(SyncError::folder("/v", EROFS), SyncError::folder("/v", EROFS, "it is read-only"));
    EXPECT_FALSE(SyncError::folder("/v", ENOTDIR) == SyncError::folder("/v", ENOTDIR, "it is a file, not a folder"));
    EXPECT_FALSE(SyncError::folder("/v", EACCES) == SyncError::unreadableFolder("/v", EACCES));
}

// Reads back what the factories stored: the status and text of a remote error, and the path or
// message as text. isConflict and isBusy are each true only for their own kind.
TEST(SyncError, CarriesItsPayload) {
    auto remote = SyncError::remote(412, "Precondition Failed");
    EXPECT_EQ(remote.kind(), SyncError::Kind::remote);
    EXPECT_EQ(remote.status(), 412);
    EXPECT_EQ(remote.text(), "Precondition Failed");
    EXPECT_EQ(SyncError::conflict("items/x").text(), "items/x");
    EXPECT_TRUE(SyncError::conflict("p").isConflict());
    EXPECT_FALSE(SyncError::network("p").isConflict());
    EXPECT_FALSE(SyncError::busy("p").isConflict());
    EXPECT_TRUE(SyncError::busy("p").isBusy());
    EXPECT_EQ(SyncError::busy("items/x").text(), "items/x");
    // Not the short wait of busy: the other writer may hang for good, and the person is told.
    const SyncError folderBusy = SyncError::folderBusy("/srv/Vault");
    // folderBusy keeps the path as its text, as busy does, yet neither predicate is true for it,
    // and two different paths still make unequal errors.
    EXPECT_EQ(folderBusy.kind(), SyncError::Kind::folderBusy);
    EXPECT_EQ(folderBusy.text(), "/srv/Vault");
    EXPECT_FALSE(folderBusy.isBusy());
    EXPECT_FALSE(folderBusy.isConflict());
    EXPECT_FALSE(folderBusy == SyncError::folderBusy("/srv/Other"));
}
