/*
 * Chooses the cryptograph for an encryption method and tells how many bytes that method adds to an
 * entry. The size functions need no cryptograph object, and their results must agree with what the
 * cryptographs write.
 */
#include "Zip/CZipCryptograph.h"

#include "Zip/CZipAesCryptograph.h"
#include "Zip/CZipCrc32Cryptograph.h"
#include "Zip/CZipException.h"
#include "Zip/ZipDefinitions.h"

// Does nothing by default, which suits a method without a trailer such as the traditional one.
void CZipCryptograph::FinishDecode(CZipFileHeader&, CZipStorage&) {}

void CZipCryptograph::FinishEncode(CZipFileHeader&, CZipStorage&) {}

bool CZipCryptograph::CanHandle(int) const
{
    return false;
}

std::unique_ptr<CZipCryptograph> CZipCryptograph::CreateCryptograph(int encryptionMethod)
{
    if (encryptionMethod >= ZipEncryption::Aes128 && encryptionMethod <= ZipEncryption::Aes256)
        return std::make_unique<CZipAesCryptograph>(encryptionMethod);
    if (encryptionMethod == ZipEncryption::None)
        return nullptr;
    return std::make_unique<CZipCrc32Cryptograph>();
}

quint32 CZipCryptograph::GetEncryptedInfoSize(int encryptionMethod)
{
    if (encryptionMethod == ZipEncryption::Standard)
        return CZipCrc32Cryptograph::kHeaderSize;
    // For Aes128 the 10 bytes before the data and the 10-byte code make 20.
    if (encryptionMethod >= ZipEncryption::Aes128 && encryptionMethod <= ZipEncryption::Aes256)
        return GetEncryptedInfoSizeBeforeData(encryptionMethod) + CZipAesCryptograph::kCodeSize;
    return 0;
}

quint32 CZipCryptograph::GetEncryptedInfoSizeBeforeData(int aesStrength)
{
    return CZipAesCryptograph::GetSaltSize(aesStrength) + CZipAesCryptograph::kVerifierSize;
}
