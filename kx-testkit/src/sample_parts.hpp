// The pieces the sample folder is assembled from, one function per area.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kx/testkit/sample_data.hpp"

namespace kx::testkit::sample {

using Files = std::vector<SampleFile>;

void add_graphics(Files& files);     // Data/Gfx/Gfx.dir
void add_landscapes(Files& files);   // Data/land.dat, Levels/start.dat
void add_themes(Files& files);       // Data/LEVEL/*, Data/Water/*
void add_sounds(Files& files);       // Data/Wav/...
void add_setup_files(Files& files);  // schemes, GAME, teams, server directory
void add_missions(Files& files);     // Data/Mission/N/MISSION.*
void add_frontend(Files& files);     // Data/About.rtf, davove2.exe, frontend.exe

// The option and weapon schemes and the team pool the setup files and the
// missions share.
std::vector<std::uint8_t> sample_option_scheme(int variant);
std::vector<std::uint8_t> sample_weapon_scheme(int variant);
std::vector<std::uint8_t> sample_team_pool();

}  // namespace kx::testkit::sample
