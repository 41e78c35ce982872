// GDALRegister_CALSG4: the plugin's one exported symbol; registers the driver with its open, identify, copy hooks.
// SPDX-License-Identifier: MIT
#include <gdal_priv.h>

#include "gdal/cals_create_copy.h"
#include "gdal/cals_dataset.h"
#include "gdal/driver_formats.h"

// Publishes the driver to GDAL: one GDALDriver is given its metadata and its identify, open and
// copy hooks, then handed to the driver manager. No Create hook is set, so output is produced by
// copying an existing dataset.
extern "C" __attribute__((visibility("default"))) void GDALRegister_CALSG4() {
  using namespace cals_gdal;
  if (!GDAL_CHECK_VERSION(kDriverName)) return;
  // A repeated call finds the name already registered and returns, so no second driver is added.
  if (GDALGetDriverByName(kDriverName) != nullptr) return;
  auto* driver = new GDALDriver();
  driver->SetDescription(kDriverName);
  driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, "CALS Type 1, CALS Type 2 and binary-header G4 raster (CCITT G4)");
  driver->SetMetadataItem(GDAL_DMD_EXTENSIONS, "cal cals ct1 ct2 g4t");
  driver->SetMetadataItem(GDAL_DMD_CREATIONDATATYPES, "Byte");
  driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, CreationOptionList());
  driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
  driver->pfnIdentify = CalsDataset::Identify;
  driver->pfnOpen = CalsDataset::Open;
  driver->pfnCreateCopy = CreateCalsCopy;
  // Registration comes last, once every item and hook is set; the manager owns the driver from
  // here.
  GetGDALDriverManager()->RegisterDriver(driver);
}
